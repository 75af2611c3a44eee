#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// The growable list of plain values (numbers, characters, text pointers) with an optional
// parallel array of 1024 integer tags. Text instances hold the pointers they are given and
// compare the texts they point to; they never copy or free them.
template <typename T>
class TArray {
    static_assert(std::is_trivially_copyable_v<T>, "TArray holds plain values");

public:
    static constexpr uint32_t UNIQUE = 0x02;     // a value already present is refused
    static constexpr uint32_t POSITIONAL = 0x10; // insertions go where the caller says
    static constexpr int32_t TAG_SLOTS = 1024;

    explicit TArray(uint32_t capacity) : flags_(POSITIONAL) { Init(capacity); }
    TArray(uint32_t flags, uint32_t capacity)
        requires std::is_same_v<T, unsigned int>
        : flags_(flags) {
        Init(capacity);
    }
    ~TArray() { Release(); }
    TArray(const TArray &) = delete;
    TArray &operator=(const TArray &) = delete;

    // Empty, flags kept, then one growth to `capacity` (which becomes the growth step).
    bool Init(uint32_t capacity) {
        Release();
        count_ = capacity_ = step_ = 0;
        return Grow(capacity);
    }

    // Makes room for `needed` elements by one growth step at most.
    bool Grow(uint32_t needed) {
        if (capacity_ >= needed)
            return true;
        const uint32_t step = step_ ? step_ : needed;
        const uint64_t capacity = uint64_t(capacity_) + step;
        if (capacity > uint64_t(INT32_MAX))
            return false;
        T *items = new (std::nothrow) T[capacity];
        if (!items)
            return false;
        if (items_)
            std::memcpy(static_cast<void *>(items), items_, sizeof(T) * capacity_);
        delete[] items_;
        items_ = items;
        capacity_ = static_cast<uint32_t>(capacity);
        step_ = step;
        return true;
    }

    // The element at a position; outside the array, a zero element that belongs to no array.
    T &At(int32_t position) {
        if (InRange(position))
            return items_[position];
        static T zero;
        zero = T();
        return zero;
    }

    void Clear() { Init(10); }

    // Inserts `copies` copies of `value`; the position of the first, or -1.
    int32_t Insert(int32_t position, T value, uint32_t copies = 1) {
        if (copies == 0)
            return -1;
        if ((flags_ & UNIQUE) && Contains(value))
            return -1;
        const int32_t target = (flags_ & POSITIONAL) ? position : static_cast<int32_t>(count_);
        const uint64_t newCount = uint64_t(count_) + copies;
        if (target < 0 || uint32_t(target) > count_ || !items_ || newCount > uint64_t(INT32_MAX))
            return -1;
        // One growth step at most, and no more elements than there are tags.
        const uint64_t reachable = capacity_ >= newCount ? capacity_ : uint64_t(capacity_) + step_;
        if (newCount > reachable || (tags_ && newCount > uint64_t(TAG_SLOTS)))
            return -1;
        if (!Grow(static_cast<uint32_t>(newCount)))
            return -1;
        const uint32_t moved = count_ - uint32_t(target);
        std::memmove(static_cast<void *>(items_ + target + copies), items_ + target,
                     sizeof(T) * moved);
        if (tags_)
            std::memmove(tags_ + target + copies, tags_ + target, sizeof(int32_t) * moved);
        for (uint32_t i = 0; i < copies; ++i)
            items_[uint32_t(target) + i] = value;
        count_ = static_cast<uint32_t>(newCount);
        return target;
    }

    bool Contains(T value) const { return Find(value) >= 0; }

    int32_t Find(T value) const {
        for (uint32_t i = 0; i < count_; ++i)
            if (Equal(items_[i], value))
                return static_cast<int32_t>(i);
        return -1;
    }

    bool Set(int32_t position, T value) {
        if (!InRange(position) || ((flags_ & UNIQUE) && Contains(value)))
            return false;
        items_[position] = value;
        return true;
    }

    bool Remove(int32_t position) {
        if (!InRange(position))
            return false;
        const uint32_t after = count_ - uint32_t(position) - 1;
        std::memmove(static_cast<void *>(items_ + position), items_ + position + 1,
                     sizeof(T) * after);
        if (tags_)
            std::memmove(tags_ + position, tags_ + position + 1, sizeof(int32_t) * after);
        --count_;
        return true;
    }

    bool RemoveValue(T value) { return Remove(Find(value)); }

    bool ReplaceValue(T oldValue, T newValue) {
        const int32_t position = Find(oldValue);
        return position >= 0 && Set(position, newValue);
    }

    // Moves the element at `from` so that it ends at `to`; its tag stays behind.
    bool Move(int32_t from, int32_t to) {
        if (!InRange(from))
            return false;
        const T value = items_[from];
        if (to >= from) {
            if (to == INT32_MAX || Insert(to + 1, value) < 0)
                return false;
            return Remove(from);
        }
        if (Insert(to, value) < 0)
            return false;
        return Remove(from + 1);
    }

    bool Swap(int32_t i, int32_t j) {
        if (!InRange(i) || !InRange(j))
            return false;
        const T value = items_[i];
        items_[i] = items_[j];
        items_[j] = value;
        if (tags_) {
            const int32_t tag = tags_[i];
            tags_[i] = tags_[j];
            tags_[j] = tag;
        }
        return true;
    }

    // Stores a tag; the count, or -1.
    int32_t SetTag(int32_t position, int32_t tag) {
        if (!InRange(position) || position >= TAG_SLOTS)
            return -1;
        if (!tags_) {
            if (count_ > uint32_t(TAG_SLOTS))
                return -1;
            tags_ = new (std::nothrow) int32_t[TAG_SLOTS]();
            if (!tags_)
                return -1;
        }
        tags_[position] = tag;
        return static_cast<int32_t>(count_);
    }

    int32_t GetTag(int32_t position) const {
        if (!InRange(position) || !tags_ || position >= TAG_SLOTS)
            return -1;
        return tags_[position];
    }

    uint32_t Count() const { return count_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t GrowthStep() const { return step_; }
    uint32_t Flags() const { return flags_; }

private:
    static bool Equal(T a, T b) {
        if constexpr (std::is_pointer_v<T> &&
                      std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>) {
            if (!a || !b)
                return a == b;
            return std::strcmp(a, b) == 0; // strcmp compares as unsigned bytes
        } else {
            return a == b;
        }
    }

    bool InRange(int32_t position) const {
        return items_ && position >= 0 && uint32_t(position) < count_;
    }

    void Release() {
        delete[] items_;
        delete[] tags_;
        items_ = nullptr;
        tags_ = nullptr;
    }

    T *items_ = nullptr;
    int32_t *tags_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    uint32_t step_ = 0;
    uint32_t flags_;
};
