#pragma once
// A growable array of plain values for geometry gathered every frame: appending
// hands out room to write into, without first zeroing it, and clearing keeps
// the memory for the next frame.
#include <cstddef>
#include <cstring>
#include <memory>

namespace eng {

template <class T>
class GrowBuffer {
  public:
    // Room for n more values at the end; the caller writes all of them.
    T* append(size_t n) {
        if (size_ + n > capacity_) grow(size_ + n);
        T* at = data_.get() + size_;
        size_ += n;
        return at;
    }
    void push(const T& v) { *append(1) = v; }
    // Room for n more values at the end, which stay outside until commit()
    // takes everything before `end` in.
    T* room(size_t n) {
        if (size_ + n > capacity_) grow(size_ + n);
        return data_.get() + size_;
    }
    void commit(const T* end) { size_ = size_t(end - data_.get()); }
    T* data() { return data_.get(); }
    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_.get(); }
    const T* begin() const { return data_.get(); }
    const T* end() const { return data_.get() + size_; }

  private:
    void grow(size_t need) {
        size_t capacity = capacity_ ? capacity_ : 1024;
        while (capacity < need) capacity *= 2;
        // Left uninitialised, as make_unique_for_overwrite would (which the
        // phone's C++ library lacks).
        std::unique_ptr<T[]> fresh(new T[capacity]);
        if (size_) std::memcpy(fresh.get(), data_.get(), size_ * sizeof(T));
        data_ = std::move(fresh);
        capacity_ = capacity;
    }

    std::unique_ptr<T[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

}  // namespace eng
