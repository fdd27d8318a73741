/*
 * Holds an OpenAPI 3.1 document to account in two ways: a lint of the document itself and a
 * comparison of one HTTP answer with what the document declares for it. Both return a list of
 * texts, and an empty list means no problem was found. The lint walks the paths and their schemas;
 * the answer check looks up the operation, status and media type, then hands the body to the
 * schema validator. That validator also serves the lint, which tries the defaults of schemas on
 * it. Run the lint first, because the answer check reads parts of the document whose presence the
 * lint establishes.
 */
#include "openapi_check.hpp"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>

using rg::Json;

namespace {

// Follows a local reference one key at a time: "#/components/schemas/X" steps through components,
// schemas and X. A reference that does not start with "#/", or a step that is missing or not
// inside an object, gives nullptr. The result points into doc and is valid only as long as doc is.
const Json* resolve_in(const Json& doc, const std::string& ref) {
    if (!ref.starts_with("#/")) return nullptr;
    const Json* node = &doc;
    std::string rest = ref.substr(2);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        // On the last step slash is npos, so substr takes all that remains, and the line that
        // shortens rest then empties it, which ends the loop.
        const std::string key = rest.substr(0, slash);
        if (!node->is_object() || !node->contains(key)) return nullptr;
        node = &(*node)[key];
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    return node;
}

// The schema keywords the validator below applies (or, for the annotations, may ignore); the
// lint refuses any other, so that no rule of the document goes unchecked.
const std::set<std::string>& known_keywords() {
    // Add a keyword here only together with its handling in validate; otherwise the lint would let
    // it pass while answers are never measured against it.
    static const std::set<std::string> k{"$ref",
                                         "type",
                                         "enum",
                                         "anyOf",
                                         "allOf",
                                         "oneOf",
                                         "properties",
                                         "required",
                                         "additionalProperties",
                                         "items",
                                         "minLength",
                                         "maxLength",
                                         "minItems",
                                         "maxItems",
                                         "minimum",
                                         "maximum",
                                         "exclusiveMinimum",
                                         "exclusiveMaximum",
                                         "title",
                                         "description",
                                         "default"};
    return k;
}

bool has_type(const Json& value, const std::string& type) {
    if (type == "null") return value.is_null();
    if (type == "boolean") return value.is_boolean();
    if (type == "integer")
        return value.is_number_integer() ||
               (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>());
    if (type == "number") return value.is_number();
    if (type == "string") return value.is_string();
    if (type == "array") return value.is_array();
    if (type == "object") return value.is_object();
    return false;
}

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx. The two
// bytes C3 A9 give 1, since A9 & C0 is 80. JSON Schema measures string lengths in characters, so
// the byte count would be too high for non-ASCII text.
std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// JSON Schema (2020-12, the keywords above) over one value; problems name the place.
void validate(const Json& doc, const Json& schema, const Json& value, const std::string& where,
              std::vector<std::string>& problems) {
    // Problems are only ever appended, so a caller that passes an empty list can read "still
    // empty" as "the value matches". Most failures let the checks go on, so that one call reports
    // several problems.
    auto fail = [&](const std::string& what) { problems.push_back(where + ": " + what); };
    if (!schema.is_object()) return fail("schema is not an object");
    if (schema.contains("$ref")) {
        const Json* target = resolve_in(doc, schema["$ref"].get<std::string>());
        if (!target) return fail("unresolved $ref");
        // There is no return after the target has been applied: in 2020-12, keywords standing
        // beside $ref count as well, so they are checked below.
        validate(doc, *target, value, where, problems);
    }
    if (schema.contains("type")) {
        // A single name is wrapped in an array so that one loop serves both forms: "string"
        // becomes ["string"]. The value has to fit just one of the names.
        const Json types =
            schema["type"].is_array() ? schema["type"] : Json::array({schema["type"]});
        bool any = false;
        for (const auto& t : types) any = any || has_type(value, t.get<std::string>());
        // Stops here, as complaints about the enum or the alternatives would only repeat that the
        // value is of the wrong kind.
        if (!any) return fail("not of type " + schema["type"].dump() + ": " + value.dump());
    }
    if (schema.contains("enum") &&
        std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end())
        fail("not one of " + schema["enum"].dump() + ": " + value.dump());
    if (schema.contains("anyOf") || schema.contains("oneOf")) {
        const Json& options = schema.contains("anyOf") ? schema["anyOf"] : schema["oneOf"];
        std::size_t matching = 0;
        for (const auto& option : options) {
            // Each alternative gets a fresh list that is then dropped: failing one alternative is
            // no problem in itself, and leftovers from an earlier one would make a later match
            // look like a failure.
            std::vector<std::string> ignored;
            validate(doc, option, value, where, ignored);
            if (ignored.empty()) ++matching;
        }
        // For the value 5 and the alternatives integer and number, matching is 2: that satisfies
        // anyOf, which needs at least one, but not oneOf, which needs exactly one.
        if (matching == 0 || (schema.contains("oneOf") && matching != 1))
            fail("matches " + std::to_string(matching) + " of its alternatives: " + value.dump());
    }
    // Unlike the alternatives above, the parts write straight into the caller's list, because each
    // of them must hold.
    if (schema.contains("allOf"))
        for (const auto& part : schema["allOf"]) validate(doc, part, value, where, problems);
    // Length, range, item and member rules apply only to values of their own kind, as JSON Schema
    // has it; minLength says nothing about a number, for example. Requiring the kind is the task
    // of type.
    if (value.is_string()) {
        const std::size_t n = characters(value.get<std::string>());
        if (schema.contains("minLength") && n < schema["minLength"].get<std::size_t>())
            fail("shorter than " + schema["minLength"].dump());
        if (schema.contains("maxLength") && n > schema["maxLength"].get<std::size_t>())
            fail("longer than " + schema["maxLength"].dump());
    }
    // The plain bounds include their limit and the exclusive ones do not: 0 passes a minimum of 0
    // but fails an exclusiveMinimum of 0.
    if (value.is_number()) {
        const double v = value.get<double>();
        if (schema.contains("minimum") && v < schema["minimum"].get<double>())
            fail("below the minimum: " + value.dump());
        if (schema.contains("maximum") && v > schema["maximum"].get<double>())
            fail("above the maximum: " + value.dump());
        if (schema.contains("exclusiveMinimum") && v <= schema["exclusiveMinimum"].get<double>())
            fail("not above the exclusive minimum: " + value.dump());
        if (schema.contains("exclusiveMaximum") && v >= schema["exclusiveMaximum"].get<double>())
            fail("not below the exclusive maximum: " + value.dump());
    }
    if (value.is_array()) {
        if (schema.contains("minItems") && value.size() < schema["minItems"].get<std::size_t>())
            fail("fewer items than " + schema["minItems"].dump());
        if (schema.contains("maxItems") && value.size() > schema["maxItems"].get<std::size_t>())
            fail("more items than " + schema["maxItems"].dump());
        // The index is added to the place, so a problem in the first element of an answer reads
        // like "get /things 200/0: ...".
        if (schema.contains("items"))
            for (std::size_t i = 0; i < value.size(); ++i)
                validate(doc, schema["items"], value[i], where + "/" + std::to_string(i), problems);
    }
    if (value.is_object()) {
        // Only presence counts here: a member that is there with the value null satisfies
        // required, and its own schema decides whether null is allowed.
        for (const auto& name : schema.value("required", Json::array()))
            if (!value.contains(name.get<std::string>()))
                fail("required member " + name.dump() + " missing");
        // Undeclared members pass unless additionalProperties is false or is a schema they fail.
        // Only the properties of this same schema object count as declared, so a member declared
        // in an allOf part is still undeclared for an additionalProperties standing beside that
        // allOf.
        const Json props = schema.value("properties", Json::object());
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (props.contains(it.key())) {
                validate(doc, props[it.key()], it.value(), where + "/" + it.key(), problems);
            } else if (schema.contains("additionalProperties")) {
                const Json& extra = schema["additionalProperties"];
                if (extra.is_boolean() && !extra.get<bool>())
                    fail("undeclared member " + it.key());
                else if (extra.is_object())
                    validate(doc, extra, it.value(), where + "/" + it.key(), problems);
            }
        }
    }
}

// Walks the document once through run, which calls schema wherever a schema occurs. It keeps a
// reference to the document, which must therefore outlive it.
struct Checker {
    // Being const, it cannot gain members through operator[], but reading a missing key that way
    // is undefined. Hence the contains tests ahead of the reads.
    const Json& doc;
    std::vector<std::string> problems;

    void fail(const std::string& where, const std::string& what) {
        problems.push_back(where + ": " + what);
    }

    const Json* resolve(const std::string& ref) { return resolve_in(doc, ref); }

    // Lints a schema and the schemas nested in its lists, items and properties, extending the
    // place on the way down. A $ref is resolved but not entered, so a schema that refers to itself
    // does not send this walk round in circles.
    void schema(const Json& s, const std::string& where) {
        if (!s.is_object()) return fail(where, "schema is not an object");
        static const std::set<std::string> types{"string", "integer", "number", "boolean",
                                                 "object", "array",   "null"};
        for (auto it = s.begin(); it != s.end(); ++it)
            if (!known_keywords().contains(it.key()))
                fail(where, "keyword " + it.key() + " that the answer check does not apply");
        if (s.contains("$ref")) {
            // The kind is tested first, since get<std::string> throws on a value that is not a
            // string.
            if (!s["$ref"].is_string() || !resolve(s["$ref"].get<std::string>()))
                fail(where, "unresolved $ref " + s["$ref"].dump());
        }
        // The default has to satisfy the schema it belongs to. With minimum 1 and default 0,
        // validate reports "below the minimum: 0". The separate list lets the note about the
        // default be added to each text before it joins the others.
        if (s.contains("default")) {
            Json without = s;
            without.erase("default");
            std::vector<std::string> wrong;
            validate(doc, without, s["default"], where + " default", wrong);
            for (const auto& w : wrong) problems.push_back(w + " (the schema refuses its default)");
        }
        if (s.contains("type") &&
            !(s["type"].is_string() && types.contains(s["type"].get<std::string>())))
            fail(where, "bad type " + s["type"].dump());
        // validate looks at elements only where items is given, so without it the contents of an
        // array would go unchecked.
        if (s.value("type", "") == "array" && !s.contains("items"))
            fail(where, "array without items");
        // An empty enum would refuse every value.
        if (s.contains("enum") && (!s["enum"].is_array() || s["enum"].empty()))
            fail(where, "bad enum");
        // An empty list is refused too: an empty anyOf could match nothing, and an empty allOf
        // would demand nothing.
        for (const char* k : {"anyOf", "allOf", "oneOf"}) {
            if (!s.contains(k)) continue;
            if (!s[k].is_array() || s[k].empty())
                fail(where, std::string(k) + " is not a list");
            else
                for (std::size_t i = 0; i < s[k].size(); ++i)
                    schema(s[k][i], where + "/" + k + "/" + std::to_string(i));
        }
        if (s.contains("items")) schema(s["items"], where + "/items");
        if (s.contains("properties")) {
            if (!s["properties"].is_object())
                fail(where, "properties is not an object");
            else
                for (auto it = s["properties"].begin(); it != s["properties"].end(); ++it)
                    schema(it.value(), where + "/properties/" + it.key());
        }
        // Names must appear under properties of the same schema. This catches a misspelt name,
        // which would otherwise demand a member that no schema describes.
        if (s.contains("required")) {
            if (!s["required"].is_array())
                fail(where, "required is not a list");
            else
                for (const auto& r : s["required"])
                    if (!r.is_string() || !s.contains("properties") ||
                        !s["properties"].contains(r.get<std::string>()))
                        fail(where, "required names an undeclared property " + r.dump());
        }
        // The parser stores non-negative whole numbers as unsigned, while a document built in code
        // may hold them as signed, so both are accepted. validate reads these limits as size_t,
        // where -1 would turn into a huge number.
        for (const char* k : {"minLength", "maxLength", "minItems"})
            if (s.contains(k) && !(s[k].is_number_unsigned() ||
                                   (s[k].is_number_integer() && s[k].get<long long>() >= 0)))
                fail(where, std::string(k) + " is not a non-negative integer");
        for (const char* k : {"minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum"})
            if (s.contains(k) && !s[k].is_number())
                fail(where, std::string(k) + " is not a number");
    }

    // Collects the declared tags and security schemes before the paths, because each operation is
    // checked against them. Only a document that is not an object, or one without usable paths,
    // ends the run early.
    void run() {
        if (!doc.is_object()) return fail("/", "not an object");
        // regex_match must cover the whole text: 3.1.0 passes, while 3.1 and 3.0.3 do not.
        if (!doc.contains("openapi") || !doc["openapi"].is_string() ||
            !std::regex_match(doc["openapi"].get<std::string>(), std::regex("3\\.1\\.\\d+")))
            fail("/openapi", "missing or not 3.1.x");
        if (!doc.contains("info") || !doc["info"].is_object() || !doc["info"].contains("title") ||
            !doc["info"]["title"].is_string() || !doc["info"].contains("version") ||
            !doc["info"]["version"].is_string())
            fail("/info", "title and version are required texts");
        if (!doc.contains("servers") || !doc["servers"].is_array() || doc["servers"].empty())
            fail("/servers", "no server");
        else
            for (const auto& server : doc["servers"])
                if (!server.is_object() || !server.contains("url") || !server["url"].is_string())
                    fail("/servers", "a server without url");
        std::set<std::string> tags;
        for (const auto& t : doc.value("tags", Json::array()))
            if (t.is_object() && t.contains("name")) tags.insert(t["name"].get<std::string>());
        // Presence alone counts, for the document and for an operation: an empty security list is
        // still a statement, so a public operation can say so explicitly.
        const bool global_security = doc.contains("security");
        if (!doc.contains("paths") || !doc["paths"].is_object()) return fail("/paths", "missing");
        const Json schemes =
            doc.contains("components") && doc["components"].contains("securitySchemes")
                ? doc["components"]["securitySchemes"]
                : Json::object();
        // Named schemas are linted here, once each, since schema does not enter the references
        // that point to them.
        if (doc.contains("components") && doc["components"].contains("schemas"))
            for (auto it = doc["components"]["schemas"].begin();
                 it != doc["components"]["schemas"].end(); ++it)
                schema(it.value(), "/components/schemas/" + it.key());
        // Keys are compared in lower case as written. Any other key of a path item, such as
        // parameters or summary, is reported as an unknown method, so parameters have to stand in
        // the operations themselves.
        static const std::set<std::string> methods{"get",     "put",  "post",  "delete",
                                                   "options", "head", "patch", "trace"};
        // Lives outside the loop over the paths because an operationId must be unique in the whole
        // document.
        std::set<std::string> op_ids;
        for (auto p = doc["paths"].begin(); p != doc["paths"].end(); ++p) {
            const std::string path = p.key();
            if (!path.starts_with("/")) fail(path, "path does not begin with /");
            std::set<std::string> template_params;
            std::smatch m;
            std::string rest = path;
            // Each round takes one name and goes on with the text behind it: "/a/{x}/b/{y}" gives
            // x, then "/b/{y}" gives y. The match refers into rest, so the name must be stored
            // before rest is overwritten.
            while (std::regex_search(rest, m, std::regex("\\{([^}]+)\\}"))) {
                template_params.insert(m[1]);
                rest = m.suffix();
            }
            for (auto o = p->begin(); o != p->end(); ++o) {
                const std::string where = path + " " + o.key();
                if (!methods.contains(o.key())) {
                    fail(where, "unknown method");
                    continue;
                }
                const Json& op = o.value();
                if (!op.contains("operationId"))
                    fail(where, "no operationId");
                else if (!op_ids.insert(op["operationId"].get<std::string>()).second)
                    fail(where, "duplicate operationId");
                for (const auto& t : op.value("tags", Json::array()))
                    if (!tags.contains(t.get<std::string>()))
                        fail(where, "undeclared tag " + t.dump());
                if (!op.contains("security") && !global_security)
                    fail(where, "no security statement");
                std::set<std::string> declared;
                for (const auto& prm : op.value("parameters", Json::array())) {
                    // The reads below need all three members, so an incomplete parameter is
                    // skipped once reported. An entry that is only a $ref lands here as well.
                    if (!prm.contains("name") || !prm.contains("in") || !prm.contains("schema")) {
                        fail(where, "parameter without name, in or schema");
                        continue;
                    }
                    const std::string in = prm["in"].get<std::string>();
                    if (in != "path" && in != "query" && in != "header" && in != "cookie")
                        fail(where, "bad parameter location");
                    if (in == "path") {
                        declared.insert(prm["name"].get<std::string>());
                        if (prm.value("required", false) != true)
                            fail(where, "path parameter not required");
                    }
                    schema(prm["schema"], where + " parameter " + prm["name"].get<std::string>());
                }
                // Comparing the sets finds both mistakes: a placeholder in the path without a
                // parameter, and a path parameter without a placeholder.
                if (declared != template_params)
                    fail(where, "path parameters do not match the template");
                if (op.contains("requestBody")) {
                    const Json& rb = op["requestBody"];
                    if (!rb.contains("content") || rb["content"].empty())
                        fail(where, "requestBody without content");
                    else
                        for (auto c = rb["content"].begin(); c != rb["content"].end(); ++c)
                            if (c->contains("schema"))
                                schema((*c)["schema"], where + " requestBody");
                }
                if (!op.contains("responses") || !op["responses"].is_object() ||
                    op["responses"].empty()) {
                    fail(where, "no responses");
                } else {
                    bool success = false;
                    // Any key beginning with 2 counts as success here, but the pattern below
                    // accepts only three digits or default. A key 2XX therefore meets this test
                    // and is still reported as a bad status.
                    for (auto r = op["responses"].begin(); r != op["responses"].end(); ++r)
                        success = success || r.key().starts_with("2");
                    if (!success) fail(where, "no success response");
                    for (auto r = op["responses"].begin(); r != op["responses"].end(); ++r) {
                        if (!std::regex_match(r.key(), std::regex("[1-5]\\d\\d|default")))
                            fail(where, "bad status " + r.key());
                        if (!r->contains("description") || !(*r)["description"].is_string())
                            fail(where, "response without description");
                        // A response may leave out content, which declares that it has no body;
                        // check_answer then insists on an empty one.
                        if (!r->contains("content")) continue;
                        for (auto c = (*r)["content"].begin(); c != (*r)["content"].end(); ++c) {
                            if (c->contains("schema"))
                                schema((*c)["schema"], where + " " + r.key());
                            else
                                fail(where + " " + r.key(), c.key() + " without schema");
                        }
                    }
                }
                // Joins the operation's own requirements with those of the document, so that every
                // scheme named in either must be declared. An empty requirement object names no
                // scheme and passes.
                Json requirements = op.value("security", Json::array());
                for (const auto& req : doc.value("security", Json::array()))
                    requirements.push_back(req);
                for (const auto& req : requirements)
                    for (auto s = req.begin(); s != req.end(); ++s)
                        if (!schemes.contains(s.key()))
                            fail(where, "undeclared security scheme " + s.key());
            }
        }
    }
};

}  // namespace

// Returns the problems in the order they were found.
std::vector<std::string> check_openapi(const Json& doc) {
    Checker c{doc, {}};
    c.run();
    return c.problems;
}

// The method and path must be spelt as the keys of the document, so pass "get" and "/a/{x}", not
// the path with its values filled in. A failed lookup returns one problem at once; otherwise the
// result is what validate finds. The document should have passed check_openapi, since responses
// and the schema of a content entry are read without testing for them.
std::vector<std::string> check_answer(const Json& doc, const std::string& method,
                                      const std::string& path_template, unsigned status,
                                      const std::string& content_type, const std::string& body) {
    const std::string where = method + " " + path_template + " " + std::to_string(status);
    // A copy that has to live until the end: responses, declared and schema below all refer into
    // it.
    const Json paths = doc.value("paths", Json::object());
    if (!paths.contains(path_template) || !paths[path_template].contains(method))
        return {where + ": no such operation"};
    const Json& responses = paths[path_template][method]["responses"];
    const std::string code = std::to_string(status);
    // Only the exact code counts; a default response does not stand in for an undeclared status.
    if (!responses.contains(code)) return {where + ": status not declared"};
    const Json& declared = responses[code];
    // Drops parameters and spaces: "application/json; charset=utf-8" becomes "application/json".
    // Without a semicolon, find gives npos and the whole text is kept.
    std::string media = content_type.substr(0, content_type.find(';'));
    media.erase(std::remove(media.begin(), media.end(), ' '), media.end());
    if (!declared.contains("content")) {
        if (!body.empty()) return {where + ": a body where none is declared: " + body};
        return {};
    }
    if (!declared["content"].contains(media))
        return {where + ": media type " + media + " not declared"};
    const Json& schema = declared["content"][media]["schema"];
    // A body of any other media type is validated as one JSON string, so its schema has to accept
    // a string.
    Json value = body;
    if (media == "application/json") {
        // With exceptions switched off, a parse failure gives a discarded value instead of
        // throwing. An empty body ends up here too and is reported as not JSON.
        value = Json::parse(body, nullptr, false);
        if (value.is_discarded()) return {where + ": not JSON: " + body};
    }
    std::vector<std::string> problems;
    validate(doc, schema, value, where, problems);
    return problems;
}
