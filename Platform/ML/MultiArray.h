#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Platform/ML/MultiArrayDataType.h"
#include "Platform/ML/MultiArrayError.h"

namespace platform {

// A multi-dimensional array of numbers as the model runtime exchanges them: a data pointer,
// a shape, strides in elements and an element type. Arrays are shared objects (handed
// around as shared_ptr), so a model can write into an array that the caller also holds.
// Element access by linear index walks the shape in row-major order and honours the strides.
class MultiArray {
public:
    using Deallocator = std::function<void(void* bytes)>;

    // Byte alignment of every buffer the runtime allocates.
    static constexpr std::size_t alignment = 64;

    // A zero-filled array with dense row-major strides over storage of its own.
    static std::shared_ptr<MultiArray> make(std::vector<std::size_t> shape, MultiArrayDataType dataType);
    // An array over `byteCount` bytes at `data` that the caller provides. The layout must fit
    // the storage and `data` must be aligned for the element type. The deallocator, when
    // given, runs once when the storage is no longer used, also when this call throws.
    static std::shared_ptr<MultiArray> wrap(void* data, std::size_t byteCount, std::vector<std::size_t> shape,
                                            MultiArrayDataType dataType, std::vector<std::size_t> strides,
                                            Deallocator deallocator = {});
    // An array over `source`'s storage starting `elementOffset` elements after its data
    // pointer. The view keeps the storage alive; the layout must fit what lies after the offset.
    static std::shared_ptr<MultiArray> view(const MultiArray& source, std::size_t elementOffset,
                                            std::vector<std::size_t> shape, std::vector<std::size_t> strides);

    MultiArray(const MultiArray&) = delete;
    MultiArray& operator=(const MultiArray&) = delete;

    const std::vector<std::size_t>& shape() const { return shape_; }
    const std::vector<std::size_t>& strides() const { return strides_; }
    MultiArrayDataType dataType() const { return dataType_; }
    // Product of the shape (1 for rank 0).
    std::size_t count() const { return count_; }
    // Bytes the layout spans from the data pointer (see MultiArrayLayout::extent); equal to
    // count × element size exactly when the elements sit in one gap-free block.
    std::size_t byteCount() const { return extent_ * dataType_.elementSize(); }
    // Bytes of storage from the data pointer to the end of the buffer.
    std::size_t storageByteCount() const { return capacity_; }

    void* dataPointer() { return data_; }
    const void* dataPointer() const { return data_; }
    std::span<std::byte> bytes() { return {data_, byteCount()}; }
    std::span<const std::byte> bytes() const { return {data_, byteCount()}; }

    // Typed storage; T is std::uint16_t (float16 bit patterns), float, double or std::int32_t
    // and must match the element type. Throws MultiArrayError otherwise.
    template <class T> T* data();
    template <class T> const T* data() const;

    // Element offset from the data pointer of the element with this linear index.
    std::size_t elementOffset(std::size_t linearIndex) const;
    std::size_t elementOffset(std::span<const std::size_t> index) const;

    // The number subscript: reads widen to double; writes round to the element type
    // (float16 to nearest even; int32 truncates toward zero and saturates, NaN gives 0).
    double number(std::size_t linearIndex) const;
    void setNumber(std::size_t linearIndex, double value);
    double number(std::span<const std::size_t> index) const;
    void setNumber(std::span<const std::size_t> index, double value);

    // Whether the two arrays' spans of memory overlap.
    bool overlaps(const MultiArray& other) const;

private:
    struct Storage;

    MultiArray(std::shared_ptr<Storage> storage, std::byte* data, std::size_t capacity,
               std::vector<std::size_t> shape, MultiArrayDataType dataType, std::vector<std::size_t> strides);

    double numberAtOffset(std::size_t offset) const;
    void setNumberAtOffset(std::size_t offset, double value);
    void requireType(MultiArrayDataType type) const;

    std::shared_ptr<Storage> storage_;
    std::byte* data_;
    std::size_t capacity_;
    std::vector<std::size_t> shape_;
    std::vector<std::size_t> strides_;
    MultiArrayDataType dataType_;
    std::size_t count_;
    std::size_t extent_;
};

namespace detail {
template <class T> struct MultiArrayElement;
template <> struct MultiArrayElement<std::uint16_t> {
    static constexpr MultiArrayDataType type = MultiArrayDataType::float16;
};
template <> struct MultiArrayElement<float> {
    static constexpr MultiArrayDataType type = MultiArrayDataType::float32;
};
template <> struct MultiArrayElement<double> {
    static constexpr MultiArrayDataType type = MultiArrayDataType::float64;
};
template <> struct MultiArrayElement<std::int32_t> {
    static constexpr MultiArrayDataType type = MultiArrayDataType::int32;
};
} // namespace detail

template <class T> T* MultiArray::data() {
    requireType(detail::MultiArrayElement<T>::type);
    return reinterpret_cast<T*>(data_);
}

template <class T> const T* MultiArray::data() const {
    requireType(detail::MultiArrayElement<T>::type);
    return reinterpret_cast<const T*>(data_);
}

} // namespace platform
