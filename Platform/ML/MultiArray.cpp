/*
 * Implements arrays that are strided windows onto reference-counted memory. make() allocates and
 * goes through wrap(), while view() reuses the source's storage; all of them end in the
 * constructor, which refuses a layout that does not fit its memory. Element access first turns an
 * index into a checked offset, counted in elements, and then converts between the stored type and
 * double at that offset.
 */
#include "Platform/ML/MultiArray.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace platform {

// Shared by an array and the views made from it, so the memory is released once, when the last of
// them goes. An empty deallocator leaves the memory to whoever supplied it. Copying is deleted
// because two copies would release the same block twice.
struct MultiArray::Storage {
    Storage(void* memory, Deallocator release) : bytes(memory), deallocator(std::move(release)) {}
    ~Storage() {
        if (deallocator) {
            deallocator(bytes);
        }
    }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    void* bytes;
    Deallocator deallocator;
};

// The count and extent are computed from the members, because the parameters have been moved from
// by then; shape_ and strides_ must therefore stay declared ahead of count_ and extent_ in the
// class.
MultiArray::MultiArray(std::shared_ptr<Storage> storage, std::byte* data, std::size_t capacity,
                       std::vector<std::size_t> shape, MultiArrayDataType dataType,
                       std::vector<std::size_t> strides)
    : storage_(std::move(storage)), data_(data), capacity_(capacity), shape_(std::move(shape)),
      strides_(std::move(strides)), dataType_(dataType), count_(MultiArrayLayout::elementCount(shape_)),
      extent_(MultiArrayLayout::extent(shape_, strides_)) {
    // Dividing the capacity, rather than multiplying the extent, keeps a huge extent from
    // overflowing past the test. With 10 bytes of float32, 10 / 4 gives 2, so an extent of 3 is
    // refused.
    if (extent_ > capacity_ / dataType_.elementSize()) {
        throw MultiArrayError::storageTooSmall(extent_ * dataType_.elementSize(), capacity_);
    }
    if (reinterpret_cast<std::uintptr_t>(data_) % dataType_.elementSize() != 0) {
        throw MultiArrayError::misalignedStorage(dataType_);
    }
}

std::shared_ptr<MultiArray> MultiArray::make(std::vector<std::size_t> shape, MultiArrayDataType dataType) {
    const std::size_t count = MultiArrayLayout::elementCount(shape);
    const std::size_t bytes = count * dataType.elementSize();
    // Rounds up to a whole number of alignment units, and to at least one, so an array without
    // elements still gets a real block. If the alignment were 64, 100 bytes would become 128 and 0
    // would become 64.
    const std::size_t allocation = std::max(alignment, (bytes + alignment - 1) / alignment * alignment);
    void* memory = nullptr;
    if (::posix_memalign(&memory, alignment, allocation) != 0 || memory == nullptr) {
        throw MultiArrayError::allocationFailed(allocation);
    }
    // All-zero bytes read as 0 in each of the four element types; the padding is cleared too,
    // since it counts towards the capacity handed to wrap().
    std::memset(memory, 0, allocation);
    // Must come before the call below, which moves the shape away.
    auto strides = MultiArrayLayout::denseStrides(shape);
    return wrap(memory, allocation, std::move(shape), dataType, std::move(strides),
                [](void* p) { std::free(p); });
}

std::shared_ptr<MultiArray> MultiArray::wrap(void* data, std::size_t byteCount,
                                             std::vector<std::size_t> shape, MultiArrayDataType dataType,
                                             std::vector<std::size_t> strides, Deallocator deallocator) {
    // The storage owns the deallocator from here on, so a refused layout still releases it.
    auto storage = std::make_shared<Storage>(data, std::move(deallocator));
    return std::shared_ptr<MultiArray>(new MultiArray(std::move(storage), static_cast<std::byte*>(data),
                                                      byteCount, std::move(shape), dataType,
                                                      std::move(strides)));
}

std::shared_ptr<MultiArray> MultiArray::view(const MultiArray& source, std::size_t elementOffset,
                                             std::vector<std::size_t> shape,
                                             std::vector<std::size_t> strides) {
    const std::size_t elementSize = source.dataType_.elementSize();
    // The offset counts from the source's first element, and the limit is the source's capacity,
    // not its shape. An offset right at the end passes and leaves 0 bytes, which only a layout of
    // extent 0 fits. For 16 bytes of float32, offset 1 skips 4 bytes and leaves 12, so the new
    // layout may span 3 elements.
    if (elementOffset > source.capacity_ / elementSize) {
        throw MultiArrayError::storageTooSmall(elementOffset * elementSize, source.capacity_);
    }
    const std::size_t skipped = elementOffset * elementSize;
    return std::shared_ptr<MultiArray>(new MultiArray(source.storage_, source.data_ + skipped,
                                                      source.capacity_ - skipped, std::move(shape),
                                                      source.dataType_, std::move(strides)));
}

void MultiArray::requireType(MultiArrayDataType type) const {
    if (type != dataType_) {
        throw MultiArrayError::dataTypeMismatch(type, dataType_);
    }
}

std::size_t MultiArray::elementOffset(std::size_t linearIndex) const {
    if (linearIndex >= count_) {
        throw MultiArrayError::indexOutOfRange(linearIndex, count_);
    }
    return MultiArrayLayout::elementOffset(shape_, strides_, linearIndex);
}

std::size_t MultiArray::elementOffset(std::span<const std::size_t> index) const {
    if (index.size() != shape_.size()) {
        throw MultiArrayError::rankMismatch(index.size(), shape_.size());
    }
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        // Each index is checked against its own dimension, as a sum in range is not enough: with
        // shape {2, 3} and strides {3, 1}, index {0, 3} would land on offset 3, which belongs to
        // {1, 0}. An empty index into a rank 0 array gives offset 0.
        if (index[i] >= shape_[i]) {
            throw MultiArrayError::indexOutOfRange(index[i], shape_[i]);
        }
        offset += index[i] * strides_[i];
    }
    return offset;
}

// Does no bounds check, so the offset must come from elementOffset(). A double holds the values of
// all four types exactly, so reading loses no precision.
double MultiArray::numberAtOffset(std::size_t offset) const {
    const std::byte* element = data_ + offset * dataType_.elementSize();
    switch (dataType_.value()) {
    case MultiArrayDataType::float16: {
        std::uint16_t bits;
        std::memcpy(&bits, element, sizeof bits);
        return halfToFloat(bits);
    }
    case MultiArrayDataType::float32: {
        float value;
        std::memcpy(&value, element, sizeof value);
        return value;
    }
    case MultiArrayDataType::float64: {
        double value;
        std::memcpy(&value, element, sizeof value);
        return value;
    }
    case MultiArrayDataType::int32: {
        std::int32_t value;
        std::memcpy(&value, element, sizeof value);
        return value;
    }
    }
    return 0;
}

void MultiArray::setNumberAtOffset(std::size_t offset, double value) {
    std::byte* element = data_ + offset * dataType_.elementSize();
    switch (dataType_.value()) {
    case MultiArrayDataType::float16: {
        const std::uint16_t bits = floatToHalf(static_cast<float>(value));
        std::memcpy(element, &bits, sizeof bits);
        return;
    }
    // Narrowing rounds to the nearest float or a neighbour, so a number may read back changed:
    // 16777217 comes back as 16777216.
    case MultiArrayDataType::float32: {
        const auto single = static_cast<float>(value);
        std::memcpy(element, &single, sizeof single);
        return;
    }
    case MultiArrayDataType::float64:
        std::memcpy(element, &value, sizeof value);
        return;
    case MultiArrayDataType::int32: {
        // A plain cast of NaN or an out-of-range value is undefined behaviour.
        std::int32_t integer = 0;
        // Both int32 limits are exact as doubles, so the comparisons are too. 3e9 is stored as
        // 2147483647, 2.9 as 2 and -2.9 as -2; NaN fails every branch and stays 0.
        if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
            integer = std::numeric_limits<std::int32_t>::max();
        } else if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
            integer = std::numeric_limits<std::int32_t>::min();
        } else if (!std::isnan(value)) {
            integer = static_cast<std::int32_t>(value);
        }
        std::memcpy(element, &integer, sizeof integer);
        return;
    }
    }
}

double MultiArray::number(std::size_t linearIndex) const {
    return numberAtOffset(elementOffset(linearIndex));
}

// The index is checked before anything is written, so a refused one throws with the array
// unchanged.
void MultiArray::setNumber(std::size_t linearIndex, double value) {
    setNumberAtOffset(elementOffset(linearIndex), value);
}

double MultiArray::number(std::span<const std::size_t> index) const {
    return numberAtOffset(elementOffset(index));
}

void MultiArray::setNumber(std::span<const std::size_t> index, double value) {
    setNumberAtOffset(elementOffset(index), value);
}

// Compares whole byte ranges, not single elements. The ends are exclusive: 16 bytes at address 100
// and 16 at 116 only touch, so they do not overlap. The addresses are compared as integers because
// ordering pointers into unrelated blocks has no specified result.
bool MultiArray::overlaps(const MultiArray& other) const {
    if (byteCount() == 0 || other.byteCount() == 0) {
        return false;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data_);
    const auto otherBegin = reinterpret_cast<std::uintptr_t>(other.data_);
    return begin < otherBegin + other.byteCount() && otherBegin < begin + byteCount();
}

} // namespace platform
