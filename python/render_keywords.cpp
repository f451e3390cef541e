/*
 * Reads the arguments of the Python calls from one table and describes them from the same rows, so
 * that parsing, docstrings and the table given to Python agree. Bit masks in each row say which
 * calls take it and which need it. readArguments matches positional and keyword values to a call's
 * rows, fills the gaps with defaults, runs each row's `take` function and last settles the
 * accelerator, which depends on two keywords. Defaults are Python literals in text form, evaluated
 * on first use and then shared, so everything here runs with the GIL held.
 */
#include "python/render_keywords.h"

#include <algorithm>
#include <array>
#include <thread>
#include <utility>
#include <vector>

#include <pybind11/stl.h>

#include "python/camera_argument.h"
#include "python/whole_number.h"

namespace py = pybind11;

namespace {

// The call's enum number is the shift, so number 2 gives mask 4; each number must stay below the
// bit width of unsigned.
constexpr unsigned bit(KeywordCall call) { return 1u << static_cast<unsigned>(call); }

constexpr unsigned Render = bit(KeywordCall::Render);
constexpr unsigned Probe = bit(KeywordCall::Probe);
constexpr unsigned Channels = bit(KeywordCall::Channels);
constexpr unsigned Size = bit(KeywordCall::Size);
constexpr unsigned Bands = bit(KeywordCall::Bands);

struct CallName {
    KeywordCall call;
    const char* name;
    bool method;  // of Scene: `self` comes first
};
// Entry k must be the call numbered k, because nameOf and the cache in defaultOf index by that
// number. A new call goes in at its enum position.
constexpr std::array<CallName, 5> CallNames{{{KeywordCall::Render, "render", true},
                                             {KeywordCall::Probe, "probe", true},
                                             {KeywordCall::Channels, "channels", true},
                                             {KeywordCall::Size, "size", true},
                                             {KeywordCall::Bands, "render_bands", false}}};

// Evaluated by the compiler for the assertion below, so a misplaced entry stops the build instead
// of giving a call another's name.
constexpr bool inEnumOrder() {
    for (std::size_t k = 0; k < CallNames.size(); ++k) {
        if (static_cast<std::size_t>(CallNames[k].call) != k) {
            return false;
        }
    }
    return true;
}
static_assert(inEnumOrder(), "CallNames is looked up by the call's number");

const CallName& nameOf(KeywordCall call) { return CallNames[static_cast<std::size_t>(call)]; }

// Declared ahead because Take's signature mentions the row type that itself holds a Take.
struct RenderKeyword;
using Take = void (*)(CallArguments&, const RenderKeyword&, py::handle value);

// `requiredIn` must be a subset of `calls`, and must cover all of `calls` where `defaultValue` is
// null: any other call would hand a null literal to defaultOf when the argument is left out.
struct RenderKeyword {
    const char* name;
    const char* defaultValue;  // a Python literal; null when every call that takes it needs it
    const char* type;          // as the type stub writes it
    const char* doc;
    unsigned calls;                      // the calls that take it
    unsigned requiredIn;                 // the calls that take it without a default
    Take take;                           // puts a value into the call's arguments
    const char* bandsDefault = nullptr;  // render_bands's default, when it is not the others'
};

// Returns the exception for the caller to throw. A string for width gives "render(): width must be
// an integer, not str".
py::type_error wrongType(const CallArguments& a, const RenderKeyword& k, py::handle value) {
    // The string_view makes this a comparison of text; two const char pointers would compare
    // addresses.
    const std::string type = k.type == std::string_view("int") ? "an integer" : k.type;
    return py::type_error(std::string(a.function) + "(): " + k.name + " must be " + type +
                          ", not " +
                          py::str(py::type::of(value).attr("__name__")).cast<std::string>());
}

// The value as pybind11 converts an argument of type T; TypeError naming it otherwise.
template <class T>
T convert(const CallArguments& a, const RenderKeyword& k, py::handle value) {
    try {
        return value.cast<T>();
    } catch (const py::cast_error&) {
        throw wrongType(a, k, value);
    }
}

// A wrong type is refused by convert; integerArgument then makes the int, and gets the function
// and keyword names for its own messages.
int whole(const CallArguments& a, const RenderKeyword& k, py::handle value) {
    return integerArgument(convert<WholeNumber>(a, k, value), a.function, k.name);
}

// The thread count of a render that names none: one per core.
int defaultThreadCount() {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Rows in table order: a call's positional arguments follow it.
const RenderKeyword Table[] = {
    {"x", nullptr, "int", "the pixel's column, 0 at the left", Probe, Probe,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) { a.x = whole(a, k, v); }},
    {"y", nullptr, "int", "the pixel's row, 0 at the top", Probe, Probe,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) { a.y = whole(a, k, v); }},
    {"width", "150", "int",
     "the picture's width in pixels (ray -w); its height follows the camera's aspectratio",
     Render | Probe | Channels | Size | Bands, Size,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         a.request.width = whole(a, k, v);
     }},
    {"names", "('depth', 'normal', 'object')", "_ChannelName | Iterable[_ChannelName]",
     "the channels to compute, 'depth', 'normal' and 'object', in the order wanted (one may be "
     "given alone)",
     Channels, 0,
     [](CallArguments& a, const RenderKeyword&, py::handle v) {
         // Kept unconverted, with a reference of its own, so it stays valid after the argument
         // tuple is gone.
         a.names = py::reinterpret_borrow<py::object>(v);
     }},
    {"depth", "0", "int",
     "levels of reflection and refraction (ray -r), at most 1000; 0 traces camera rays alone, "
     "as does a depth below 0",
     Render | Probe | Bands, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         a.request.depth = whole(a, k, v);
     }},
    {"antialias", "False", "bool", "adaptive antialiasing (ray -a)", Render | Probe | Bands, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         // pybind11's converting cast takes more than True and False: 1 and 0 pass, and None
         // counts as False.
         a.request.antialias = convert<bool>(a, k, v);
     }},
    {"bsp", "True", "bool", "False: no BSP tree, every ray tests every object (ray -B)",
     Render | Probe | Channels | Bands, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         // Only noted here; accelArgument weighs it against `accel` once both are read.
         a.bsp = convert<bool>(a, k, v);
     }},
    {"threads", "None", "int | None",
     "worker threads (ray -t), at most one a row; None: one per core", Render | Channels | Bands, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         // render_bands has its own default of 1, but an explicit None there still means one
         // thread per core.
         a.request.threads = v.is_none() ? defaultThreadCount() : whole(a, k, v);
     },
     "1"},
    {"rows", "None", "tuple[int, int] | None",
     "(first, last): only these rows, the top row 0 (ray -y first-last)", Render | Channels, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         if (v.is_none()) {
             a.request.rows.reset();
             return;
         }
         // Any sequence of exactly two integers converts, so [0, 9] works like (0, 9); another
         // length is reported as a wrong type. The order of first and last is not checked here.
         const auto [first, last] = convert<std::pair<WholeNumber, WholeNumber>>(a, k, v);
         a.request.rows = RowBand{integerArgument(first, a.function, k.name),
                                  integerArgument(last, a.function, k.name)};
     }},
    {"stats", "False", "bool",
     "True: returns (picture, statistics), the counts and per pixel the work ('work') and its "
     "cost map ('cost_map')",
     Render, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         a.request.statistics = convert<bool>(a, k, v);
     }},
    {"cutoff", "0.0", "float",
     "reflected and refracted rays weighing less are not traced (ray --cutoff); 0 traces every "
     "ray",
     Render | Probe | Bands, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         a.request.cutoff = convert<double>(a, k, v);
     }},
    {"progress", "None", "Callable[[float], object] | None",
     "a function called on the calling thread, at most ten times a second, with the share done "
     "(0 to 1), and with 1.0 once finished",
     Render | Channels, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         // Only callability is tested; whether the function accepts one float shows when it is
         // called.
         if (v.is_none()) {
             a.progress.reset();
         } else if (PyCallable_Check(v.ptr())) {
             a.progress = py::reinterpret_borrow<py::function>(v);
         } else {
             throw wrongType(a, k, v);
         }
     }},
    {"accel", "None", "Literal['bsp', 'embree', 'none'] | None",
     "the nearest-hit structure: 'bsp' (the default), 'embree' or 'none' (as bsp=False)",
     Render | Probe | Channels | Bands, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         // Any string is accepted at this point; accelArgument refuses unknown names.
         a.accelName =
             v.is_none() ? std::nullopt : std::optional<std::string>(convert<std::string>(a, k, v));
     }},
    {"camera", "None", "_CameraKeys | None",
     "a dict of camera attributes (position, look_at, viewdir, updir, fov, aspectratio) that "
     "replace those of the scene's last camera block",
     Render | Probe | Channels | Size | Bands, 0,
     [](CallArguments& a, const RenderKeyword&, py::handle v) {
         // None is passed on as well, since the default goes through this function like a given
         // value.
         a.request.camera = cameraKeysArgument(a.function, v);
     }},
    {"dtype", "'uint8'", "Literal['uint8', 'float32', 'float64'] | type | numpy.dtype[Any]",
     "'float64' or 'float32': the colours the bytes are made from (a byte is int(colour * 255))",
     Render | Bands, 0,
     [](CallArguments& a, const RenderKeyword&, py::handle v) {
         // Left uninterpreted, because which dtypes are allowed is decided together with `clamp`,
         // which is read after it.
         a.dtype = py::reinterpret_borrow<py::object>(v);
     }},
    {"clamp", "True", "bool",
     "False, with a float dtype: the colours before they are clamped to [0, 1]", Render | Bands, 0,
     [](CallArguments& a, const RenderKeyword& k, py::handle v) {
         a.request.clamp = convert<bool>(a, k, v);
     }},
};
constexpr std::size_t KeywordCount = std::size(Table);

bool takes(const RenderKeyword& k, KeywordCall call) { return (k.calls & bit(call)) != 0; }
bool needs(const RenderKeyword& k, KeywordCall call) { return (k.requiredIn & bit(call)) != 0; }

// For threads this is "1" in render_bands and "None" elsewhere. Null for a row without a default,
// so ask needs() first.
const char* defaultText(const RenderKeyword& k, KeywordCall call) {
    return call == KeywordCall::Bands && k.bandsDefault ? k.bandsDefault : k.defaultValue;
}

// The default's Python value, made once (kept for the module's life, as the module is).
py::handle defaultOf(std::size_t index, KeywordCall call) {
    // The braces null every slot, and null marks a default not made yet. Sharing the objects
    // between calls is harmless while the literals are immutable, as those in the table are; a
    // list or dict would carry changes over.
    static auto* made = new std::array<std::array<PyObject*, CallNames.size()>, KeywordCount>{};
    PyObject*& value = (*made)[index][static_cast<std::size_t>(call)];
    if (!value) {
        // release() leaves the reference with the cache, so callers get a borrowed handle. If
        // evaluation throws, the slot stays null and the next call tries again.
        value = py::module_::import("ast")
                    .attr("literal_eval")(defaultText(Table[index], call))
                    .release()
                    .ptr();
    }
    return value;
}

// The structure the call asks for: `accel` by name, or else the BSP switch.
Accel accelArgument(const char* function, bool bsp, const std::optional<std::string>& accel) {
    // Without a name the switch decides: bsp=False gives Accel::None, bsp=True the tree.
    if (!accel) {
        return bsp ? Accel::Bsp : Accel::None;
    }
    const std::optional<Accel> named = accelNamed(*accel);
    if (!named) {
        throw py::value_error(std::string(function) +
                              "() accel must be 'bsp', 'embree' or 'none', not " +
                              py::repr(py::str(*accel)).cast<std::string>());
    }
    // Only bsp=False can contradict a name, since True is also what an omitted bsp reads as. Thus
    // accel='none' passes with either value, and the name wins.
    if (!bsp && *named != Accel::None) {
        throw py::value_error(std::string(function) + "() got bsp=False and accel=" +
                              py::repr(py::str(*accel)).cast<std::string>() + ": give one of them");
    }
    return *named;
}

}  // namespace

CallArguments readArguments(KeywordCall call, const py::args& args, const py::kwargs& keywords) {
    CallArguments a;
    // Set before any value is read, because the `take` functions put it into their messages.
    a.function = nameOf(call).name;
    // Table indices of the rows this call takes; `given` runs parallel to it. For size they are
    // width and camera, so size(640, keys) fills slots 0 and 1.
    std::vector<std::size_t> taken;
    for (std::size_t k = 0; k < KeywordCount; ++k) {
        if (takes(Table[k], call)) {
            taken.push_back(k);
        }
    }
    // A null handle means not given, while an explicit None is a non-null handle and counts as
    // given. The handles are borrowed from `args` and `keywords`, which outlive them.
    std::vector<py::handle> given(taken.size());
    if (args.size() > taken.size()) {
        throw py::type_error(std::string(a.function) + "() takes at most " +
                             std::to_string(taken.size()) + " arguments (" +
                             std::to_string(args.size()) + " given)");
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        given[i] = args[i];
    }
    for (const auto& [key, value] : keywords) {
        const std::string name = py::str(key);
        const auto at = std::find_if(taken.begin(), taken.end(),
                                     [&](std::size_t k) { return name == Table[k].name; });
        if (at == taken.end()) {
            throw py::type_error(std::string(a.function) +
                                 "() got an unexpected keyword argument '" + name + "'");
        }
        py::handle& slot = given[static_cast<std::size_t>(at - taken.begin())];
        // Already filled by a positional value, as in size(640, width=320).
        if (slot) {
            throw py::type_error(std::string(a.function) + "() got multiple values for argument '" +
                                 name + "'");
        }
        slot = value;
    }
    // Values are converted in table order, not in the order written, so with several bad ones the
    // earliest row is reported.
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const RenderKeyword& k = Table[taken[i]];
        if (!given[i]) {
            if (needs(k, call)) {
                throw py::type_error(std::string(a.function) + "() missing required argument '" +
                                     k.name + "'");
            }
            // The default takes the same path as a given value, so each row has one place that
            // sets its field.
            given[i] = defaultOf(taken[i], call);
        }
        k.take(a, k, given[i]);
    }
    // Has to follow the loop, which fills both `bsp` and `accelName`.
    a.request.accel = accelArgument(a.function, a.bsp, a.accelName);
    return a;
}

// For size the signature reads "size(self, /, width, camera=None)": width has no default there,
// though it has one in the other calls.
std::string keywordDocstring(KeywordCall call, const char* summary) {
    const CallName& named = nameOf(call);
    std::string signature = std::string(named.name) + (named.method ? "(self, /" : "(");
    std::string lines;
    // After "(self, /" even the first keyword needs a comma; after a bare "(" it does not.
    bool first = !named.method;
    for (const RenderKeyword& k : Table) {
        if (!takes(k, call)) {
            continue;
        }
        signature += first ? "" : ", ";
        first = false;
        signature += k.name;
        if (!needs(k, call)) {
            signature += std::string("=") + defaultText(k, call);
        }
        lines += std::string("\n") + k.name + ": " + k.doc + ".";
    }
    return signature + ")\n--\n\n" + summary + "\n" + lines;
}

py::tuple keywordTable(const py::module_& module) {
    const py::object row = py::module_::import("collections")
                               .attr("namedtuple")("RenderKeyword", "name type doc calls defaults");
    // namedtuple would otherwise record a module taken from its caller; this makes the type belong
    // to the given module.
    row.attr("__module__") = module.attr("__name__");
    py::tuple table(KeywordCount);
    for (std::size_t k = 0; k < KeywordCount; ++k) {
        const RenderKeyword& keyword = Table[k];
        py::list calls;
        // Kept per call because they can differ: threads has None for render and 1 for
        // render_bands. A call listed in `calls` but absent here requires the argument, as probe
        // does x.
        py::dict defaults;
        for (const CallName& call : CallNames) {
            if (takes(keyword, call.call)) {
                calls.append(call.name);
                if (!needs(keyword, call.call)) {
                    defaults[call.name] = defaultOf(k, call.call);
                }
            }
        }
        table[k] = row(keyword.name, keyword.type, keyword.doc, py::tuple(calls), defaults);
    }
    return table;
}
