#pragma once

#include <compare>
#include <cstddef>
#include <iterator>

class Trimesh;
class TrimeshFace;

// A run of a mesh's faces, read through the scene's object list by index (so a range or
// iterator stays valid while the list grows): a random-access range of TrimeshFace*. Written
// out rather than composed from std::views, which clang cannot compile with libstdc++ 12.
// The range knows the mesh only by name: reading a face (operator*) is defined in trimesh.h.
class TrimeshFaceRange {
public:
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TrimeshFace*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TrimeshFace*;

        Iterator() = default;
        Iterator(const Trimesh* mesh, std::size_t index) : mesh_(mesh), index_(index) {}

        TrimeshFace* operator*() const;
        TrimeshFace* operator[](difference_type n) const { return *(*this + n); }

        Iterator& operator++() { return *this += 1; }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        Iterator& operator--() { return *this -= 1; }
        Iterator operator--(int) {
            Iterator old = *this;
            --*this;
            return old;
        }
        Iterator& operator+=(difference_type n) {
            index_ += static_cast<std::size_t>(n);  // wraps back for negative n, as intended
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_ - b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.index_ == b.index_;
        }
        friend auto operator<=>(const Iterator& a, const Iterator& b) {
            return a.index_ <=> b.index_;
        }

    private:
        const Trimesh* mesh_ = nullptr;
        std::size_t index_ = 0;  // in the scene's object list
    };

    TrimeshFaceRange(const Trimesh* mesh, std::size_t first, std::size_t count)
        : mesh_(mesh), first_(first), count_(count) {}

    Iterator begin() const { return {mesh_, first_}; }
    Iterator end() const { return {mesh_, first_ + count_}; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    TrimeshFace* operator[](std::size_t i) const { return begin()[static_cast<std::ptrdiff_t>(i)]; }
    TrimeshFace* front() const { return *begin(); }
    TrimeshFace* back() const { return *(end() - 1); }

private:
    const Trimesh* mesh_;
    std::size_t first_;
    std::size_t count_;
};
