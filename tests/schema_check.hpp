// A JSON document checked against one of the project's JSON Schemas in process, so that
// the documents are checked where Python's jsonschema is not installed too. It knows the
// keywords docs/*.schema.json use: $ref (within the schema), type, enum, const, minimum,
// maximum, minLength, pattern, properties, required, additionalProperties, items,
// minItems, maxItems, allOf, anyOf, oneOf and if/then/else; any other keyword is a fault,
// so that a schema never holds a rule the check passes over.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace schema_check {

// Where `document` breaks `schema`, one line each ("/titles/0/length: not a string");
// empty when it matches.
std::vector<std::string> faults(const nlohmann::json& document, const nlohmann::json& schema);

}  // namespace schema_check
