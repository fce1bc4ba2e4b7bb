#pragma once
// Intrusive reference counting. Objects are made with eng::make<T>() or
// eng::create<T>() and held through Ref<T>; nothing pairs retain/release by hand.
#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>

namespace eng {

namespace detail {
std::atomic<int>& liveCounter(const std::type_info& type);
struct LiveAccess;
}  // namespace detail

class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int refCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

  protected:
    Object() = default;
    virtual ~Object();

  private:
    friend struct detail::LiveAccess;

    mutable std::atomic<int> refs_{0};
    std::atomic<int>* live_ = nullptr;  // per-type live count, set by make()
};

// A handle that keeps an Object alive. Copying shares, destroying releases.
template <class T>
class Ref {
  public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    explicit Ref(T* p) noexcept : p_(p) {
        if (p_) p_->retain();
    }
    Ref(const Ref& o) noexcept : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(static_cast<T*>(o.detach())) {}
    ~Ref() {
        if (p_) p_->release();
    }
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept { Ref().swap(*this); }
    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }
    // Hands the reference over to the caller (used by converting moves).
    T* detach() noexcept { return std::exchange(p_, nullptr); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, const T* b) { return a.p_ == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

  private:
    T* p_ = nullptr;
};

// A handle to `self` from inside a member function.
template <class T>
Ref<T> refOf(T* self) {
    return Ref<T>(self);
}

template <class T, class U>
Ref<T> refCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

namespace detail {
struct LiveAccess {
    static void count(Object* o, const std::type_info& type) {
        o->live_ = &liveCounter(type);
        o->live_->fetch_add(1, std::memory_order_relaxed);
    }
};
}  // namespace detail

// Allocates a T and counts it among the live objects of its type.
template <class T, class... A>
Ref<T> make(A&&... args) {
    T* p = new T(std::forward<A>(args)...);
    detail::LiveAccess::count(p, typeid(T));
    return Ref<T>(p);
}

// Makes a T and builds it with init(args...); a failed build yields no object.
template <class T, class... A>
Ref<T> create(A&&... args) {
    Ref<T> r = make<T>();
    if (!r->init(std::forward<A>(args)...)) return {};
    return r;
}

// Live-object counts, for leak tests. Names are demangled type names ("eng::Sprite").
namespace objects {
int live(const std::string& typeName);
template <class T>
int live() {
    return detail::liveCounter(typeid(T)).load();
}
std::map<std::string, int> snapshot();  // types with a non-zero count
int total();
}  // namespace objects

}  // namespace eng
