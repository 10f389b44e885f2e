// A small JSON reader for the tests that check the report's JSON file: objects, arrays,
// strings (with \uXXXX below 0x80 and the usual escapes), integers, true, false, null. A
// malformed text gives a null value and sets ok to false.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zarn::test {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  std::int64_t number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  const JsonValue& operator[](const std::string& key) const {
    static const JsonValue kNone;
    const auto it = members.find(key);
    return it == members.end() ? kNone : it->second;
  }
  const JsonValue& operator[](std::size_t i) const {
    static const JsonValue kNone;
    return i < items.size() ? items[i] : kNone;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  JsonValue Read(bool& ok) {
    ok_ = true;
    JsonValue v = Value();
    Blanks();
    ok = ok_ && i_ == s_.size();
    return v;
  }

 private:
  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      ++i_;
  }
  bool Take(char c) {
    Blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Word(const char* w) {
    const std::string word = w;
    if (s_.compare(i_, word.size(), word) != 0) return false;
    i_ += word.size();
    return true;
  }
  std::string String() {
    std::string out;
    if (!Take('"')) {
      ok_ = false;
      return out;
    }
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c == '\\' && i_ < s_.size()) {
        const char e = s_[i_++];
        switch (e) {
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case 'r':
            c = '\r';
            break;
          case 'u':
            c = static_cast<char>(std::stoi(s_.substr(i_, 4), nullptr, 16));
            i_ += 4;
            break;
          default:
            c = e;
        }
      }
      out += c;
    }
    if (i_ >= s_.size()) ok_ = false;
    ++i_;
    return out;
  }
  JsonValue Value() {
    JsonValue v;
    Blanks();
    if (i_ >= s_.size()) {
      ok_ = false;
      return v;
    }
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.kind = JsonValue::Kind::kObject;
      if (Take('}')) return v;
      do {
        const std::string key = String();
        if (!Take(':')) ok_ = false;
        v.members[key] = Value();
      } while (ok_ && Take(','));
      if (!Take('}')) ok_ = false;
    } else if (c == '[') {
      ++i_;
      v.kind = JsonValue::Kind::kArray;
      if (Take(']')) return v;
      do {
        v.items.push_back(Value());
      } while (ok_ && Take(','));
      if (!Take(']')) ok_ = false;
    } else if (c == '"') {
      v.kind = JsonValue::Kind::kString;
      v.text = String();
    } else if (Word("true") || Word("false")) {
      v.kind = JsonValue::Kind::kBool;
      v.boolean = c == 't';
    } else if (Word("null")) {
    } else {
      std::size_t used = 0;
      try {
        v.number = std::stoll(s_.substr(i_), &used);
      } catch (...) {
        ok_ = false;
      }
      v.kind = JsonValue::Kind::kNumber;
      i_ += used;
    }
    return v;
  }

  const std::string& s_;
  std::size_t i_ = 0;
  bool ok_ = true;
};

}  // namespace zarn::test
