/*
 * Builds two self-contained HTML pages that show the API description in the browser, and the
 * content security policy text that fits them. Each page is put together once from a shared style,
 * shared script helpers and a script of its own, and holds none of the API's data. When opened,
 * its script fetches /openapi.json, fills in the title and description, clears the loading text
 * and builds the rest from the listed operations. One page gives every operation a form that sends
 * real requests; the other is a read-only reference that ends with the record tables.
 */
#include "docs_pages.hpp"

namespace rg::api {

namespace {

// Shared by both pages: loads the description and renders with textContent only, so nothing
// from the document is ever interpreted as markup.
const char* kCommonScript = R"JS(
function el(tag, text, cls) {
  const e = document.createElement(tag);
  if (text !== undefined && text !== null) e.textContent = String(text);
  if (cls) e.className = cls;
  return e;
}
function refName(s) { return s && s.$ref ? s.$ref.split('/').pop() : null; }
function typeText(s) {
  if (!s) return '';
  if (s.$ref) return refName(s);
  if (s.anyOf) return s.anyOf.map(typeText).join(' | ');
  if (s.type === 'array') return 'list of ' + typeText(s.items || {});
  if (s.enum) return s.enum.map(v => JSON.stringify(v)).join(' | ');
  let t = s.type || 'any';
  const b = [];
  if (s.minLength !== undefined) b.push('min ' + s.minLength + ' chars');
  if (s.maxLength !== undefined) b.push('max ' + s.maxLength + ' chars');
  if (s.exclusiveMinimum !== undefined) b.push('> ' + s.exclusiveMinimum);
  if (s.minimum !== undefined) b.push('>= ' + s.minimum);
  if (s.maximum !== undefined) b.push('<= ' + s.maximum);
  if (s.minItems !== undefined) b.push('min ' + s.minItems + ' items');
  return b.length ? t + ' (' + b.join(', ') + ')' : t;
}
function schemaTable(doc, name) {
  const s = doc.components.schemas[name];
  const box = el('div', null, 'schema');
  box.appendChild(el('h4', name));
  if (s.description) box.appendChild(el('p', s.description));
  if (s.enum) { box.appendChild(el('p', s.enum.join(', '))); return box; }
  const t = el('table');
  const req = new Set(s.required || []);
  for (const [k, v] of Object.entries(s.properties || {})) {
    const tr = el('tr');
    tr.appendChild(el('td', k + (req.has(k) ? ' *' : '')));
    tr.appendChild(el('td', typeText(v)));
    tr.appendChild(el('td', v.default !== undefined ? 'default ' + JSON.stringify(v.default) : ''));
    t.appendChild(tr);
  }
  box.appendChild(t);
  return box;
}
function operations(doc) {
  const out = [];
  for (const [path, item] of Object.entries(doc.paths))
    for (const [method, op] of Object.entries(item)) out.push({path, method, op});
  return out;
}
async function loadDoc() {
  const r = await fetch('/openapi.json');
  return r.json();
}
)JS";

// The class names op, method, path and schema are the ones the scripts set on the elements they
// create, so a rename has to be made in both places. Upper-casing a method here changes only its
// look; the form page upper-cases it again for the request.
const char* kStyle = R"CSS(
body { font-family: sans-serif; margin: 0 auto; max-width: 60em; padding: 1em; color: #222; }
h1 { font-size: 1.5em; } h2 { border-bottom: 1px solid #ccc; margin-top: 2em; }
.op { border: 1px solid #ddd; border-radius: 4px; margin: 0.7em 0; padding: 0.5em 0.8em; }
.method { display: inline-block; min-width: 4em; font-weight: bold; text-transform: uppercase; }
.path { font-family: monospace; }
table { border-collapse: collapse; } td { border: 1px solid #eee; padding: 2px 6px; font-size: 0.9em; }
textarea { width: 100%; min-height: 8em; font-family: monospace; }
pre { background: #f6f6f6; padding: 0.5em; overflow: auto; }
label { display: block; margin: 0.3em 0; } .schema { margin: 0.8em 0; }
)CSS";

// Title and script go into the page verbatim, with no escaping, so both have to be fixed text
// written for HTML. The script must not contain a closing script tag, which would end the element
// early.
std::string page(const std::string& title, const std::string& script) {
    // The ids title, desc and app are what the page scripts look up. The script element stands
    // after them because it runs as soon as it is parsed, when later elements would not exist yet.
    // Helpers and page script share that one element, so the page script can call the helpers
    // directly.
    return "<!DOCTYPE html>\n<html lang=\"hu\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>" + kStyle + "</style></head><body><h1 id=\"title\">" + title +
           "</h1><p id=\"desc\"></p><div id=\"app\">Betöltés…</div><script>" + kCommonScript +
           script + "</script></body></html>\n";
}

}  // namespace

// The page is built on the first call and kept for the life of the process; later calls return the
// same string. The initialization of a local static is thread-safe.
const std::string& docs_html() {
    // skeleton prefills a request body with required fields only: a required string name and an
    // integer qty with minimum 1 give an empty name and qty 1. Depth starts at 0 and anything past
    // 4 becomes null, which ends schemas that refer to themselves. On sending, path values are
    // percent-encoded into their braces, so "a b" becomes a%20b, while empty query fields are left
    // out. The Authorization header is added only when a token was typed. An answer that is not
    // JSON is shown as plain text.
    static const std::string html = page("API – interaktív", R"JS(
function skeleton(doc, s, depth) {
  if (!s || depth > 4) return null;
  const name = refName(s);
  if (name) s = doc.components.schemas[name];
  if (s.enum) return s.enum[0];
  if (s.anyOf) return null;
  if (s.type === 'object' && s.properties) {
    const o = {};
    for (const k of (s.required || [])) o[k] = skeleton(doc, s.properties[k], depth + 1);
    return o;
  }
  if (s.type === 'array') return [skeleton(doc, s.items, depth + 1)];
  if (s.type === 'string') return '';
  if (s.type === 'integer' || s.type === 'number') return s.minimum !== undefined ? s.minimum : 1;
  if (s.type === 'boolean') return false;
  return {};
}
(async () => {
  const doc = await loadDoc();
  document.getElementById('title').textContent = doc.info.title + ' ' + doc.info.version;
  document.getElementById('desc').textContent = doc.info.description;
  const app = document.getElementById('app');
  app.textContent = '';
  const tokenLabel = el('label', 'Bearer-token: ');
  const token = el('input'); token.type = 'password'; token.size = 50;
  tokenLabel.appendChild(token); app.appendChild(tokenLabel);
  for (const {path, method, op} of operations(doc)) {
    const box = el('details', null, 'op');
    const sum = el('summary');
    sum.appendChild(el('span', method, 'method'));
    sum.appendChild(el('span', path, 'path'));
    sum.appendChild(el('span', ' — ' + (op.summary || '')));
    box.appendChild(sum);
    const inputs = {};
    for (const p of (op.parameters || [])) {
      const l = el('label', p.name + ' (' + p.in + '): ');
      const i = el('input'); i.size = 40; l.appendChild(i); box.appendChild(l);
      inputs[p.name] = {p, i};
    }
    let body = null;
    if (op.requestBody) {
      body = el('textarea');
      const s = op.requestBody.content['application/json'].schema;
      body.value = JSON.stringify(skeleton(doc, s, 0), null, 2);
      box.appendChild(body);
    }
    const send = el('button', 'Küldés');
    const out = el('pre');
    send.onclick = async () => {
      let url = path;
      const q = new URLSearchParams();
      for (const [n, {p, i}] of Object.entries(inputs)) {
        if (p.in === 'path') url = url.replace('{' + n + '}', encodeURIComponent(i.value));
        else if (i.value !== '') q.append(n, i.value);
      }
      if ([...q].length) url += '?' + q.toString();
      const headers = {};
      if (token.value) headers['Authorization'] = 'Bearer ' + token.value;
      if (body) headers['Content-Type'] = 'application/json';
      try {
        const r = await fetch(url, {method: method.toUpperCase(), headers, body: body ? body.value : undefined});
        const text = await r.text();
        let shown = text;
        try { shown = JSON.stringify(JSON.parse(text), null, 2); } catch (e) {}
        out.textContent = r.status + '\n' + shown;
      } catch (e) { out.textContent = String(e); }
    };
    box.appendChild(send); box.appendChild(out);
    app.appendChild(box);
  }
})();
)JS");
    return html;
}

// Built once and kept, like the form page. It sends no request besides fetching the description.
const std::string& redoc_html() {
    // Operations are grouped by their first tag, or under "other" without one. typeText folds
    // limits into the type, so a string with minLength 1 and maxLength 64 reads "string (min 1
    // chars, max 64 chars)". Request bodies, and responses that have content, are looked up under
    // application/json only, so the description has to list them there. A response without content
    // gets an empty type cell.
    static const std::string html = page("API – referencia", R"JS(
(async () => {
  const doc = await loadDoc();
  document.getElementById('title').textContent = doc.info.title + ' ' + doc.info.version;
  document.getElementById('desc').textContent = doc.info.description;
  const app = document.getElementById('app');
  app.textContent = '';
  const byTag = {};
  for (const o of operations(doc)) (byTag[(o.op.tags || ['other'])[0]] ||= []).push(o);
  for (const [tag, ops] of Object.entries(byTag)) {
    app.appendChild(el('h2', tag));
    for (const {path, method, op} of ops) {
      const box = el('div', null, 'op');
      const h = el('h3'); h.appendChild(el('span', method, 'method')); h.appendChild(el('span', path, 'path'));
      box.appendChild(h);
      box.appendChild(el('p', op.summary || ''));
      if (op.security) box.appendChild(el('p', 'Bearer-token szükséges.'));
      for (const p of (op.parameters || []))
        box.appendChild(el('p', p.in + ' ' + p.name + ': ' + typeText(p.schema) + (p.description ? ' — ' + p.description : '')));
      if (op.requestBody) box.appendChild(el('p', 'Törzs: ' + typeText(op.requestBody.content['application/json'].schema)));
      const t = el('table');
      for (const [code, r] of Object.entries(op.responses)) {
        const tr = el('tr');
        tr.appendChild(el('td', code)); tr.appendChild(el('td', r.description));
        tr.appendChild(el('td', r.content ? typeText(r.content['application/json'].schema) : ''));
        t.appendChild(tr);
      }
      box.appendChild(t);
      app.appendChild(box);
    }
  }
  app.appendChild(el('h2', 'Rekordok'));
  for (const name of Object.keys(doc.components.schemas)) app.appendChild(schemaTable(doc, name));
})();
)JS");
    return html;
}

// The policy has to travel as a response header: browsers ignore frame-ancestors in a meta
// element.
const std::string& docs_csp() {
    // Everything is denied first, then what the pages use is allowed again. Script and style are
    // inline, so without the two unsafe-inline entries the pages would stay unstyled at the
    // loading text. connect-src 'self' covers both the fetch of the description and the requests
    // sent from the forms. Loading a script, font or image from a file would need a further entry
    // here.
    static const std::string csp =
        "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
        "connect-src 'self'; form-action 'none'; frame-ancestors 'none'";
    return csp;
}

}  // namespace rg::api
