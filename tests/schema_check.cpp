#include "schema_check.hpp"

#include <algorithm>
#include <array>
#include <regex>
#include <string_view>

namespace schema_check {

namespace {

using nlohmann::json;

bool hasType(const json& value, std::string_view type) {
  if (type == "object")
    return value.is_object();
  if (type == "array")
    return value.is_array();
  if (type == "string")
    return value.is_string();
  if (type == "boolean")
    return value.is_boolean();
  if (type == "null")
    return value.is_null();
  if (type == "integer")
    return value.is_number_integer();
  if (type == "number")
    return value.is_number();
  // A type name outside these seven matches nothing, so a misspelt one in a schema shows up as a
  // fault.
  return false;
}

// The keywords checked below, and the annotations that check nothing.
constexpr std::array<std::string_view, 26> KNOWN{"$ref",
                                                 "type",
                                                 "enum",
                                                 "const",
                                                 "minimum",
                                                 "maximum",
                                                 "minLength",
                                                 "pattern",
                                                 "properties",
                                                 "required",
                                                 "additionalProperties",
                                                 "items",
                                                 "minItems",
                                                 "maxItems",
                                                 "allOf",
                                                 "anyOf",
                                                 "oneOf",
                                                 "if",
                                                 "then",
                                                 "else",
                                                 "$schema",
                                                 "$id",
                                                 "$defs",
                                                 "title",
                                                 "description",
                                                 "$comment"};

class Checker {
 public:
  explicit Checker(const json& root) : root_(root) {}

  void check(const json& value, const json& schema, const std::string& path) {
    if (schema.is_boolean()) {
      if (!schema.get<bool>()) {
        fault(path, "not allowed");
      }
      return;
    }
    // A keyword this checker does not know would pass every document unchecked.
    for (const auto& [keyword, ignored] : schema.items()) {
      if (std::find(KNOWN.begin(), KNOWN.end(), keyword) == KNOWN.end()) {
        fault(path, "the schema's keyword " + keyword + " is not checked here");
      }
    }
    if (const auto ref = schema.find("$ref"); ref != schema.end()) {
      check(value, root_.at(json::json_pointer(ref->get<std::string>().substr(1))), path);
    }
    if (const auto type = schema.find("type"); type != schema.end()) {
      bool matches = false;
      for (const json& one : type->is_array() ? *type : json::array({*type})) {
        matches = matches || hasType(value, one.get<std::string>());
      }
      if (!matches) {
        fault(path, "not of type " + type->dump());
        return;
      }
    }
    if (const auto values = schema.find("enum"); values != schema.end()) {
      if (std::find(values->begin(), values->end(), value) == values->end()) {
        fault(path, value.dump() + " is not one of " + values->dump());
      }
    }
    if (const auto only = schema.find("const"); only != schema.end() && value != *only) {
      fault(path, value.dump() + " is not " + only->dump());
    }
    if (value.is_number()) {
      if (const auto low = schema.find("minimum"); low != schema.end() && value < *low) {
        fault(path, value.dump() + " is below " + low->dump());
      }
      if (const auto high = schema.find("maximum"); high != schema.end() && value > *high) {
        fault(path, value.dump() + " is above " + high->dump());
      }
    }
    if (value.is_string()) {
      const std::string text = value.get<std::string>();
      if (const auto shortest = schema.find("minLength");
          shortest != schema.end() && text.size() < shortest->get<std::size_t>()) {
        fault(path, "shorter than " + shortest->dump());
      }
      if (const auto pattern = schema.find("pattern"); pattern != schema.end()) {
        if (!std::regex_search(text, std::regex(pattern->get<std::string>()))) {
          fault(path, value.dump() + " does not match " + pattern->dump());
        }
      }
    }
    if (value.is_object()) {
      checkObject(value, schema, path);
    }
    if (const auto items = schema.find("items"); items != schema.end() && value.is_array()) {
      for (std::size_t i = 0; i < value.size(); ++i) {
        check(value[i], *items, path + "/" + std::to_string(i));
      }
    }
    if (value.is_array()) {
      if (const auto fewest = schema.find("minItems");
          fewest != schema.end() && value.size() < fewest->get<std::size_t>()) {
        fault(path, "fewer items than " + fewest->dump());
      }
      if (const auto most = schema.find("maxItems");
          most != schema.end() && value.size() > most->get<std::size_t>()) {
        fault(path, "more items than " + most->dump());
      }
    }
    if (const auto any = schema.find("anyOf"); any != schema.end()) {
      if (std::none_of(any->begin(), any->end(),
                       [&](const json& part) { return matches(value, part); })) {
        fault(path, value.dump() + " matches none of its anyOf choices");
      }
    }
    if (const auto all = schema.find("allOf"); all != schema.end()) {
      for (const json& part : *all) {
        check(value, part, path);
      }
    }
    if (const auto one = schema.find("oneOf"); one != schema.end()) {
      std::size_t matching = 0;
      for (const json& part : *one) {
        matching += matches(value, part) ? 1U : 0U;
      }
      if (matching != 1) {
        fault(path, "matches " + std::to_string(matching) + " of its oneOf choices, not one");
      }
    }
    if (const auto condition = schema.find("if"); condition != schema.end()) {
      const char* branch = matches(value, *condition) ? "then" : "else";
      if (const auto chosen = schema.find(branch); chosen != schema.end()) {
        check(value, *chosen, path);
      }
    }
  }

  std::vector<std::string> faults;

 private:
  void checkObject(const json& value, const json& schema, const std::string& path) {
    // Needs a name of its own so that the reference below has something to bind to when the schema
    // lists no properties.
    const json empty = json::object();
    const auto found = schema.find("properties");
    const json& properties = found != schema.end() ? *found : empty;
    if (const auto required = schema.find("required"); required != schema.end()) {
      for (const json& name : *required) {
        if (!value.contains(name.get<std::string>())) {
          fault(path, "has no " + name.dump());
        }
      }
    }
    const auto additional = schema.find("additionalProperties");
    for (const auto& [name, member] : value.items()) {
      if (properties.contains(name)) {
        check(member, properties.at(name), path + "/" + name);
      } else if (additional != schema.end()) {
        // With additionalProperties false this lands in check's boolean case and gives "not
        // allowed"; without the keyword, unlisted members pass.
        check(member, *additional, path + "/" + name);
      }
    }
  }

  bool matches(const json& value, const json& schema) {
    Checker trial(root_);
    trial.check(value, schema, "");
    return trial.faults.empty();
  }

  void fault(const std::string& path, const std::string& what) {
    faults.push_back((path.empty() ? "/" : path) + ": " + what);
  }

  // A reference, so the root schema must outlive the Checker and its trials.
  const json& root_;
};

}  // namespace

std::vector<std::string> faults(const nlohmann::json& document, const nlohmann::json& schema) {
  Checker checker(schema);
  checker.check(document, schema, "");
  return checker.faults;
}

}  // namespace schema_check
