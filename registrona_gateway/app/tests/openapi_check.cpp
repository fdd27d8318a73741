#include "openapi_check.hpp"

#include <regex>
#include <set>

using rg::Json;

namespace {

struct Checker {
    const Json& doc;
    std::vector<std::string> problems;

    void fail(const std::string& where, const std::string& what) {
        problems.push_back(where + ": " + what);
    }

    const Json* resolve(const std::string& ref) {
        if (!ref.starts_with("#/")) return nullptr;
        const Json* node = &doc;
        std::string rest = ref.substr(2);
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            const std::string key = rest.substr(0, slash);
            if (!node->is_object() || !node->contains(key)) return nullptr;
            node = &(*node)[key];
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return node;
    }

    void schema(const Json& s, const std::string& where) {
        if (!s.is_object()) return fail(where, "schema is not an object");
        static const std::set<std::string> types{"string", "integer", "number", "boolean",
                                                 "object", "array",   "null"};
        if (s.contains("$ref")) {
            if (!s["$ref"].is_string() || !resolve(s["$ref"].get<std::string>()))
                fail(where, "unresolved $ref " + s["$ref"].dump());
        }
        if (s.contains("type") &&
            !(s["type"].is_string() && types.contains(s["type"].get<std::string>())))
            fail(where, "bad type " + s["type"].dump());
        if (s.value("type", "") == "array" && !s.contains("items"))
            fail(where, "array without items");
        if (s.contains("enum") && (!s["enum"].is_array() || s["enum"].empty()))
            fail(where, "bad enum");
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
        if (s.contains("required")) {
            if (!s["required"].is_array())
                fail(where, "required is not a list");
            else
                for (const auto& r : s["required"])
                    if (!r.is_string() || !s.contains("properties") ||
                        !s["properties"].contains(r.get<std::string>()))
                        fail(where, "required names an undeclared property " + r.dump());
        }
        for (const char* k : {"minLength", "maxLength", "minItems"})
            if (s.contains(k) && !(s[k].is_number_unsigned() ||
                                   (s[k].is_number_integer() && s[k].get<long long>() >= 0)))
                fail(where, std::string(k) + " is not a non-negative integer");
        for (const char* k : {"minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum"})
            if (s.contains(k) && !s[k].is_number())
                fail(where, std::string(k) + " is not a number");
    }

    void run() {
        if (!doc.is_object()) return fail("/", "not an object");
        if (!doc.contains("openapi") || !doc["openapi"].is_string() ||
            !std::regex_match(doc["openapi"].get<std::string>(), std::regex("3\\.1\\.\\d+")))
            fail("/openapi", "missing or not 3.1.x");
        if (!doc.contains("info") || !doc["info"].is_object() || !doc["info"].contains("title") ||
            !doc["info"]["title"].is_string() || !doc["info"].contains("version") ||
            !doc["info"]["version"].is_string())
            fail("/info", "title and version are required texts");
        if (!doc.contains("paths") || !doc["paths"].is_object()) return fail("/paths", "missing");
        const Json schemes =
            doc.contains("components") && doc["components"].contains("securitySchemes")
                ? doc["components"]["securitySchemes"]
                : Json::object();
        if (doc.contains("components") && doc["components"].contains("schemas"))
            for (auto it = doc["components"]["schemas"].begin();
                 it != doc["components"]["schemas"].end(); ++it)
                schema(it.value(), "/components/schemas/" + it.key());
        static const std::set<std::string> methods{"get",     "put",  "post",  "delete",
                                                   "options", "head", "patch", "trace"};
        std::set<std::string> op_ids;
        for (auto p = doc["paths"].begin(); p != doc["paths"].end(); ++p) {
            const std::string path = p.key();
            if (!path.starts_with("/")) fail(path, "path does not begin with /");
            std::set<std::string> template_params;
            std::smatch m;
            std::string rest = path;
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
                if (op.contains("operationId")) {
                    if (!op_ids.insert(op["operationId"].get<std::string>()).second)
                        fail(where, "duplicate operationId");
                }
                std::set<std::string> declared;
                for (const auto& prm : op.value("parameters", Json::array())) {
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
                    for (auto r = op["responses"].begin(); r != op["responses"].end(); ++r) {
                        if (!std::regex_match(r.key(), std::regex("[1-5]\\d\\d|default")))
                            fail(where, "bad status " + r.key());
                        if (!r->contains("description") || !(*r)["description"].is_string())
                            fail(where, "response without description");
                        if (r->contains("content"))
                            for (auto c = (*r)["content"].begin(); c != (*r)["content"].end(); ++c)
                                if (c->contains("schema"))
                                    schema((*c)["schema"], where + " " + r.key());
                    }
                }
                for (const auto& req : op.value("security", Json::array()))
                    for (auto s = req.begin(); s != req.end(); ++s)
                        if (!schemes.contains(s.key()))
                            fail(where, "undeclared security scheme " + s.key());
            }
        }
    }
};

}  // namespace

std::vector<std::string> check_openapi(const Json& doc) {
    Checker c{doc, {}};
    c.run();
    return c.problems;
}
