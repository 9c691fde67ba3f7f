// The little COM the web view host needs, written here because mingw-w64 has no WRL: a
// reference-holding pointer, and the completion and event handlers WebView2 calls back,
// each made from a callable. Single-threaded use (the UI thread's apartment), but the
// reference counts are atomic, as COM expects of any object it may hand around.
#pragma once

#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

namespace tarnwick::win {

// Holds one reference to a COM object.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes over a reference the caller already owns (a freshly made object).
  static ComPtr adopt(T* raw) {
    ComPtr out;
    out.ptr_ = raw;
    return out;
  }
  // Takes a reference of its own to an object someone else owns (a callback's argument).
  static ComPtr share(T* raw) {
    if (raw != nullptr) raw->AddRef();
    return adopt(raw);
  }

  void reset() {
    if (ptr_ != nullptr) std::exchange(ptr_, nullptr)->Release();
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For an out-parameter: releases what is held, then receives a new reference.
  T** put() {
    reset();
    return &ptr_;
  }

  // The object as interface `iid` (of type U), or empty when it has no such interface.
  template <typename U>
  ComPtr<U> as(const IID& iid) const {
    ComPtr<U> out;
    if (ptr_ != nullptr) ptr_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
    return out;
  }

 private:
  T* ptr_ = nullptr;
};

namespace detail {

template <typename Interface, typename Method>
class Callback;

// A handler interface has one method of its own, Invoke; this implements it by calling
// `function` with Invoke's arguments, and IUnknown for `iid` alone.
template <typename Interface, typename... Args>
class Callback<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public Interface {
 public:
  Callback(const IID& iid, std::function<HRESULT(Args...)> function)
      : iid_(iid), function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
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

 private:
  const IID& iid_;
  std::function<HRESULT(Args...)> function_;
  std::atomic<ULONG> references_{1};
};

}  // namespace detail

// A handler object for interface `Interface` (whose IID is `iid`) calling `function`; the
// returned pointer holds the only reference until WebView2 takes its own.
template <typename Interface, typename Function>
ComPtr<Interface> callback(const IID& iid, Function&& function) {
  using Made = detail::Callback<Interface, decltype(&Interface::Invoke)>;
  return ComPtr<Interface>::adopt(new Made(iid, std::forward<Function>(function)));
}

}  // namespace tarnwick::win
