#pragma once
// One HTTP request and its answer. A request keeps its receiver alive until
// the answer has been delivered on the drawing thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Object.h"

namespace eng {

class HttpResponse;

class HttpRequest : public Object {
  public:
    enum class Method { Get, Post };
    using Handler = std::function<void(HttpResponse& answer)>;

    HttpRequest() = default;
    HttpRequest(Method method, std::string url, std::string tag = "")
        : method_(method), url_(std::move(url)), tag_(std::move(tag)) {}

    Method method() const { return method_; }
    const char* methodName() const { return method_ == Method::Post ? "POST" : "GET"; }
    const std::string& url() const { return url_; }
    const std::string& tag() const { return tag_; }
    const std::vector<uint8_t>& body() const { return body_; }

    void setMethod(Method m) { method_ = m; }
    void setUrl(std::string url) { url_ = std::move(url); }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    void setBody(std::vector<uint8_t> bytes) { body_ = std::move(bytes); }
    void setBody(const void* data, size_t size) {
        auto p = static_cast<const uint8_t*>(data);
        body_.assign(p, p + size);
    }
    void setBody(const std::string& text) { setBody(text.data(), text.size()); }

    // `keep` stays alive until `handler` has run (or the answer is dropped).
    void setReceiver(Ref<Object> keep, Handler handler) {
        receiver_ = std::move(keep);
        handler_ = std::move(handler);
    }
    template <class T>
    void setReceiver(T* target, void (T::*member)(HttpResponse&)) {
        setReceiver(Ref<Object>(target),
                    [target, member](HttpResponse& a) { (target->*member)(a); });
    }
    const Ref<Object>& receiver() const { return receiver_; }
    const Handler& handler() const { return handler_; }
    // After delivery: a receiver that keeps its answer would otherwise keep itself.
    void dropReceiver() {
        handler_ = nullptr;
        receiver_.reset();
    }

  private:
    Method method_ = Method::Get;
    std::string url_;
    std::string tag_;
    std::vector<uint8_t> body_;
    Ref<Object> receiver_;
    Handler handler_;
};

class HttpResponse : public Object {
  public:
    HttpResponse(Ref<HttpRequest> request, bool ok, int32_t status, std::vector<uint8_t> body,
                 std::string error)
        : request_(std::move(request)),
          ok_(ok),
          status_(status),
          body_(std::move(body)),
          error_(std::move(error)) {}

    const Ref<HttpRequest>& request() const { return request_; }
    // The transfer completed with a 2xx status.
    bool succeeded() const { return ok_; }
    int32_t status() const { return status_; }  // 0 when no HTTP answer came
    const std::vector<uint8_t>& body() const { return body_; }
    std::string bodyText() const { return std::string(body_.begin(), body_.end()); }
    const std::string& error() const { return error_; }  // "" when succeeded

  private:
    Ref<HttpRequest> request_;
    bool ok_;
    int32_t status_;
    std::vector<uint8_t> body_;
    std::string error_;
};

}  // namespace eng
