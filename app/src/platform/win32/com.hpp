#pragma once
// The little COM machinery the backend needs: a reference that releases itself, and a
// callback object that answers one interface with a function.

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace ravelin {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    reset();
    p_ = std::exchange(other.p_, nullptr);
    return *this;
  }
  ~ComRef() { reset(); }

  // Keeps a pointer that someone else handed over without a reference of ours.
  static ComRef borrow(T* p) {
    ComRef r;
    if ((r.p_ = p)) p->AddRef();
    return r;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters, which hand over a reference.
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  // Asks the object for another of its interfaces; empty when it has none.
  template <class U>
  ComRef<U> query(const IID& iid) const {
    ComRef<U> other;
    if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* p_ = nullptr;
};

// IUnknown for an object of ours that implements `Interface` (identified by `iid`): it
// answers for IUnknown and `Interface`, and deletes itself with its last reference,
// which its maker holds at first.
template <class Interface, const IID& iid>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid)) {
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// A COM object implementing `Interface`, whose one method Invoke(Args...) calls a function.
template <class Interface, const IID& iid, class... Args>
class ComCallback final : public ComObject<Interface, iid> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // The caller gets the first reference.
  static ComRef<Interface> make(Function f) {
    ComRef<Interface> r;
    *r.put() = new ComCallback(std::move(f));
    return r;
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return f_(args...); }

 private:
  explicit ComCallback(Function f) : f_(std::move(f)) {}
  Function f_;
};

}  // namespace ravelin
