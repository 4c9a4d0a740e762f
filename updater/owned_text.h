// SPDX-License-Identifier: MIT
#pragma once
// A text owned by the record that holds it: one pointer to a NUL-terminated heap copy, so that
// a list of a million assignments costs little more than its texts.

#include <concepts>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace updater {

template <typename T>
concept text_like = std::is_convertible_v<const T&, std::string_view>;

// The texts of the updater hold no NUL byte: lines are cut at one when read, and so are converted
// names. The empty text owns nothing.
struct owned_text {
    owned_text() noexcept = default;
    template <text_like T>
    requires(!std::same_as<T, owned_text>) owned_text(const T& text)
        : data(copy_of(text)) {}  // NOLINT(google-explicit-constructor)
    owned_text(const owned_text& other) : data(copy_of(other.view())) {}
    owned_text(owned_text&& other) noexcept : data(std::exchange(other.data, nullptr)) {}
    // The analyzer of clang 14 destroys the member of std::optional's union a second time.
    ~owned_text() { delete[] data; }  // NOLINT(clang-analyzer-cplusplus.NewDelete)

    owned_text& operator=(const owned_text& other) {
        if (this != &other)
            replace(other.view());
        return *this;
    }
    owned_text& operator=(owned_text&& other) noexcept {
        std::swap(data, other.data);
        return *this;
    }
    template <text_like T>
    requires(!std::same_as<T, owned_text>) owned_text& operator=(const T& text) {
        replace(text);
        return *this;
    }

    std::string_view view() const noexcept {
        return data != nullptr ? std::string_view(data) : std::string_view();
    }
    operator std::string_view() const noexcept { return view(); }  // NOLINT
    const char* c_str() const noexcept { return data != nullptr ? data : ""; }
    std::size_t size() const noexcept { return data != nullptr ? std::strlen(data) : 0; }
    bool empty() const noexcept { return data == nullptr || *data == '\0'; }
    bool starts_with(char c) const noexcept { return c != '\0' && *c_str() == c; }
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
    void clear() noexcept { replace({}); }

    // Without measuring either text first: most names of a list differ in their first byte.
    friend bool operator==(const owned_text& text, const owned_text& other) noexcept {
        return std::strcmp(text.c_str(), other.c_str()) == 0;
    }
    template <text_like T>
    requires(!std::same_as<T, owned_text>) friend bool operator==(const owned_text& text,
                                                                  const T& other) noexcept {
        std::string_view view(other);
        return *text.c_str() == (view.empty() ? '\0' : view.front()) && text.equals(view);
    }

private:
    bool equals(std::string_view other) const noexcept;
    // Null for the empty text; ends the process like any refused allocation of the updater.
    static char* copy_of(std::string_view text);
    void replace(std::string_view text);

    char* data = nullptr;
};

}  // namespace updater
