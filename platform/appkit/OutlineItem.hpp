#pragma once
// One item of an outline: a shared object of any type, or none, which stands for the root. Items
// compare by identity; as<T>() gives the object back when it was made as a T.

#include <memory>
#include <typeinfo>

class OutlineItem {
public:
    OutlineItem() = default;

    template <class T> static OutlineItem of(std::shared_ptr<T> object) {
        OutlineItem item;
        if (object) {
            item.type_ = &typeid(T);
            item.object_ = std::move(object);
        }
        return item;
    }

    template <class T> std::shared_ptr<T> as() const {
        if (!type_ || *type_ != typeid(T)) return nullptr;
        return std::static_pointer_cast<T>(object_);
    }

    bool isNone() const { return !object_; }
    explicit operator bool() const { return bool(object_); }
    const void* identity() const { return object_.get(); }

    bool operator==(const OutlineItem& other) const { return object_ == other.object_; }

private:
    std::shared_ptr<void> object_;
    const std::type_info* type_ = nullptr;
};
