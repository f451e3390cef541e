/*
 * Builds one picture by copying the rows of each band image into a single buffer, and writes it
 * out only after all checks have passed. Each image is read, located by its own note and compared
 * with the first band's picture size and fingerprint before its pixels are copied. The search for
 * gaps and overlaps comes last, because it needs the complete list of bands. Failures travel back
 * as message texts, and an empty text means success.
 */
#include "farm/band_merge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "farm/row_band.h"
#include "image/image_io.h"
#include "image/output_check.h"

namespace {

// The largest picture merged: as large as any image file that can be read back.
constexpr long long MaxPicturePixels = 1LL << 28;

struct PlacedBand {
    // Points into the caller's list of paths, so a record must not outlive that list.
    const std::string* path;
    BandPlace place;
    std::string render;  // the render fingerprint, empty when the image has none
};

std::string quoted(const std::string& path) { return "'" + path + "'"; }

constexpr const char* Misfit = "Bands do not fit together: ";

// "row 7 is" or "rows 7 to 9 are".
std::string rowsAre(int first, int last) {
    return first == last ? "row " + std::to_string(first) + " is"
                         : "rows " + std::to_string(first) + " to " + std::to_string(last) + " are";
}

// The first note with the keyword wins. A missing note and an empty one look the same to callers.
std::string noteText(const Image& image, const char* keyword) {
    for (const ImageNote& note : image.notes) {
        if (note.keyword == keyword) {
            return note.text;
        }
    }
    return {};
}

// The place a band image states for itself, checked against the image's own size.
std::optional<BandPlace> placeOf(const Image& image) {
    // An image without the note gives an empty text here, which parseBandNote refuses.
    const std::optional<BandPlace> place = parseBandNote(noteText(image, BandNoteKeyword));
    // The product is formed in long long, since a stated size such as 65536 x 65536 would overflow
    // int.
    if (place && place->width == image.width && place->band.rows() == image.height &&
        static_cast<long long>(place->width) * place->height <= MaxPicturePixels) {
        return place;
    }
    return std::nullopt;
}

// Gaps and overlaps between bands sorted by first row; empty when they tile the picture.
std::string checkTiling(std::vector<PlacedBand>& placed, int height) {
    std::sort(placed.begin(), placed.end(), [](const PlacedBand& a, const PlacedBand& b) {
        return a.place.band.first < b.place.band.first;
    });
    int covered = 0;  // rows 0 to covered - 1 are in a band so far
    const PlacedBand* previous = nullptr;
    for (const PlacedBand& band : placed) {
        const RowBand& rows = band.place.band;
        // With bands 0-39 and 50-99, covered is 40 when the second one starts at 50, so rows 40 to
        // 49 are reported.
        if (rows.first > covered) {
            return Misfit + rowsAre(covered, rows.first - 1) + " in no band.";
        }
        // previous is set by now: covered stays 0 until a band has passed, and parsed row numbers
        // are not negative. The min below handles a band nested in the one before it: 10-19 after
        // 0-49 reports rows 10 to 19.
        if (rows.first < covered) {
            return Misfit + rowsAre(rows.first, std::min(rows.last, covered - 1)) + " in both " +
                   quoted(*previous->path) + " and " + quoted(*band.path) + ".";
        }
        covered = rows.last + 1;
        previous = &band;
    }
    // Only missing rows at the bottom remain to be found, as parseBandNote refuses a band that
    // runs past the picture.
    if (covered < height) {
        return Misfit + rowsAre(covered, height - 1) + " in no band.";
    }
    return {};
}

}  // namespace

std::string mergeBands(const std::string& output, const std::vector<std::string>& bands) {
    if (bands.empty()) {
        return "No band images to merge.";
    }
    std::vector<PlacedBand> placed;
    std::unique_ptr<unsigned char[]> whole;
    try {
        for (const std::string& path : bands) {
            const std::optional<Image> image = readImage(path);
            if (!image) {
                return "Unable to read band image " + quoted(path) + ".";
            }
            const std::optional<BandPlace> place = placeOf(*image);
            if (!place) {
                return quoted(path) +
                       " is not a band image: it has no band note matching its size.";
            }
            std::string render = noteText(*image, RenderNoteKeyword);
            // The buffer is sized from the first band, so a band of another picture size has to be
            // refused before the copy below.
            if (!placed.empty() && (place->width != placed[0].place.width ||
                                    place->height != placed[0].place.height)) {
                const BandPlace& other = placed[0].place;
                return Misfit + quoted(*placed[0].path) + " is from a " +
                       std::to_string(other.width) + " x " + std::to_string(other.height) +
                       " picture, " + quoted(path) + " from a " + std::to_string(place->width) +
                       " x " + std::to_string(place->height) + " one.";
            }
            // Bands that all lack a fingerprint compare equal and can be merged; a band with one
            // and a band without cannot.
            if (!placed.empty() && render != placed[0].render) {
                return Misfit + quoted(*placed[0].path) + " and " + quoted(path) +
                       " are from different renders (another scene, or other -r, -a, -b, "
                       "--accel, --cutoff or --camera options).";
            }
            if (!whole) {
                // Left unset: the tiling check below ensures every row is copied in.
                whole = std::make_unique_for_overwrite<unsigned char[]>(
                    static_cast<std::size_t>(place->width) * place->height * 3);
            }
            // Rows are stored bottom first: the band's top row is picture row `first`.
            const std::size_t rowBytes = static_cast<std::size_t>(place->width) * 3;
            // In a picture of 100 rows, band 0-24 starts at stored row 100 - 1 - 24 = 75 and fills
            // rows 75 to 99.
            const int bottomRow = place->height - 1 - place->band.last;
            // placeOf has matched the image's height to the band's rows, so the copy ends inside
            // the buffer. Overlapping bands overwrite each other here and are rejected by
            // checkTiling.
            std::memcpy(&whole[bottomRow * rowBytes], image->pixels.get(),
                        rowBytes * image->height);
            placed.push_back({&path, *place, std::move(render)});
        }
    } catch (const std::bad_alloc&) {
        return "Not enough memory to merge the bands.";
    }
    // Sorting may put a different band behind this reference, but the picture's width and height
    // are equal in all of them.
    const BandPlace& picture = placed[0].place;
    if (std::string misfit = checkTiling(placed, picture.height); !misfit.empty()) {
        return misfit;
    }
    if (!writeImage(output, whole.get(), picture.width, picture.height, ".png", 95)) {
        return unableToWriteImage(output);
    }
    return {};
}
