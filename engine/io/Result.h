#pragma once
// The outcome of a file operation: a value, or a sentence saying what went wrong and where.
#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace nw {

template <class T>
class IoResult {
public:
    static IoResult Success(T value) {
        IoResult r;
        r.value_.emplace(std::move(value));
        return r;
    }
    static IoResult Failure(std::string error) {
        IoResult r;
        r.error_ = std::move(error);
        return r;
    }

    bool Ok() const { return value_.has_value(); }
    explicit operator bool() const { return Ok(); }

    // Reading the value of a failed result is a programming error.
    T& Value() & {
        assert(Ok());
        return *value_;
    }
    const T& Value() const& {
        assert(Ok());
        return *value_;
    }
    T&& Value() && {
        assert(Ok());
        return std::move(*value_);
    }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    // Empty on success.
    const std::string& Error() const { return error_; }

private:
    IoResult() = default;
    std::optional<T> value_;
    std::string error_;
};

}  // namespace nw
