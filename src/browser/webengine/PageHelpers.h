// The page helpers: script the engine runs in its own world of a page to read and
// change it. Each helper takes texts (and flags as true/false) and answers a text,
// a list of texts, or null for "nothing". Reading an attribute falls back to a
// plain property of the same name when the element has no such attribute, so
// "value", "checked" or "className" read as the page shows them.
#pragma once

namespace browser::webengine {

// Source text that CallPageHelper wraps in a function and ends with "return
// helpers.<name>.apply(null, <JSON arguments>)", so each call re-declares these functions and runs
// one helper in the engine's world. Elements are searched in document order over every tag, and
// the first match wins; tag and attribute names and values match regardless of case. "field"
// answers the value, "done" or "not found", and joins picked select options with "^^". Setting a
// select marks each option whose lowercased text occurs in the lowercased given values, so
// "Red^^Blue" selects "red" and "blue". "tabkey" types four spaces only in a focused textarea.
inline constexpr char kPageHelpers[] = R"JS(
var low = function (s) { return String(s).toLowerCase(); };
var attr = function (el, name) {
  if (!name || !el.getAttribute) return null;
  var v = el.getAttribute(name);
  if (v === null && (name in el)) {
    var p = el[name];
    if (p !== null && p !== undefined && typeof p !== 'object' && typeof p !== 'function') v = String(p);
  }
  return v;
};
var passes = function (el, tag, a1, v1, a2, v2, kind) {
  if (tag !== '' && low(el.tagName) !== low(tag)) return false;
  var x = attr(el, a1);
  if (v1 !== '' && (x === null || low(x) !== low(v1))) return false;
  if (!kind || v2 === '') return true;
  var y = attr(el, a2);
  if (y === null) return false;
  return (kind === 'attribute' ? low(y) : y) === low(v2);
};
var elements = function () { return document.getElementsByTagName('*'); };
var firstPassing = function (tag, a1, v1, a2, v2, kind) {
  var all = elements();
  for (var i = 0; i < all.length; i++) if (passes(all[i], tag, a1, v1, a2, v2, kind)) return all[i];
  return null;
};
var textField = function (el) {
  if (!el) return false;
  var t = low(el.tagName);
  return t === 'textarea' || (t === 'input' && typeof el.selectionStart === 'number');
};
var replaceSelection = function (content, asText) {
  var a = document.activeElement;
  if (textField(a)) {
    a.setRangeText(content, a.selectionStart, a.selectionEnd, 'end');
    return;
  }
  var s = window.getSelection();
  if (!s || s.rangeCount === 0) return;
  var r = s.getRangeAt(0);
  r.deleteContents();
  if (content === '') return;
  var node = asText ? document.createTextNode(content) : r.createContextualFragment(content);
  r.insertNode(node);
  s.collapseToEnd();
};
var helpers = {
  loaded: function () { return document.readyState; },
  title: function (p) { if (p === '') return document.title; document.title = p; return p; },
  bgcolor: function (p) { if (p === '') return String(document.bgColor); document.bgColor = p; return ''; },
  linkcolor: function (a, v, c) { document.linkColor = a; document.vlinkColor = v; document.alinkColor = c; return null; },
  frompointattribute: function (x, y, name) {
    var el = document.elementFromPoint(x, y);
    if (!el) return null;
    var v = attr(el, name);
    return v === null ? '' : v;
  },
  frompointtagname: function (x, y) { var el = document.elementFromPoint(x, y); return el ? el.tagName : null; },
  list: function (tag, a1, v1, wanted) {
    var out = [], all = elements();
    for (var i = 0; i < all.length; i++) {
      if (!passes(all[i], tag, a1, v1)) continue;
      var v = attr(all[i], wanted);
      if (v !== null) out.push(v);
    }
    return out;
  },
  getcontent: function (tag, a1, v1, a2, v2, text, inner) {
    var el = firstPassing(tag, a1, v1, a2, v2, 'content');
    if (!el) return null;
    return text ? (inner ? el.innerText : el.outerText) : (inner ? el.innerHTML : el.outerHTML);
  },
  getattribute: function (tag, a1, v1, a2, v2, wanted) {
    var el = firstPassing(tag, a1, v1, a2, v2, 'attribute');
    return el ? attr(el, wanted) : null;
  },
  setcontent: function (tag, a1, v1, a2, v2, content, text, inner) {
    var el = firstPassing(tag, a1, v1, a2, v2, 'content');
    if (!el) return null;
    if (text) { if (inner) el.innerText = content; else el.outerText = content; }
    else { if (inner) el.innerHTML = content; else el.outerHTML = content; }
    return null;
  },
  source: function () { return document.body ? document.body.outerHTML : null; },
  field: function (tag, type, name, value, useText) {
    type = low(type); name = low(name);
    var all = elements();
    for (var i = 0; i < all.length; i++) {
      var el = all[i];
      if (low(el.tagName) !== tag) continue;
      var named = low(el.getAttribute('name') || '') === name;
      if (tag === 'textarea' || type === 'text' || type === 'password') {
        if (!named || (tag === 'input' && low(el.type) !== type)) continue;
        if (value !== '') { el.value = value; return 'done'; }
        return el.value;
      }
      if (tag === 'select') {
        if (!named) continue;
        var options = el.options, k, t;
        if (value === '') {
          var picked = [];
          for (k = 0; k < options.length; k++) {
            t = useText ? options[k].text : options[k].value;
            if (options[k].selected && t !== '') picked.push(t);
          }
          return picked.join('^^');
        }
        var wantedValues = low(value);
        for (k = 0; k < options.length; k++) {
          t = useText ? options[k].text : options[k].value;
          options[k].selected = wantedValues.indexOf(low(t)) >= 0;
        }
        return 'done';
      }
      if (!named) continue;
      if (type === 'checkbox') {
        if (value !== '') { el.checked = value === '1'; return 'done'; }
        return el.checked ? '1' : '0';
      }
      if (value === '') { if (el.checked) return el.value; continue; }
      if (low(el.value) === low(value)) { el.checked = true; return 'done'; }
    }
    return 'not found';
  },
  selection: function (html) {
    var a = document.activeElement;
    if (textField(a)) return a.value.substring(a.selectionStart, a.selectionEnd);
    var s = window.getSelection();
    if (!s || s.rangeCount === 0) return '';
    if (!html) return s.toString();
    var box = document.createElement('div');
    for (var i = 0; i < s.rangeCount; i++) box.appendChild(s.getRangeAt(i).cloneContents());
    return box.innerHTML;
  },
  paste: function (content, asText) { replaceSelection(content, asText); return null; },
  execcommand: function (command, value) { document.execCommand(command, value === '', value); return null; },
  tabkey: function () {
    var a = document.activeElement;
    if (!a || low(a.tagName) !== 'textarea') return false;
    replaceSelection('    ', true);
    return true;
  },
  overtextfield: function (x, y) {
    var el = document.elementFromPoint(x, y);
    return !!el && (low(el.tagName) === 'textarea' || low(el.tagName) === 'input');
  },
  framenavigate: function (name, url) {
    var frames = document.querySelectorAll('iframe, frame');
    for (var i = 0; i < frames.length; i++)
      if (frames[i].getAttribute('name') === name) { frames[i].src = url; return true; }
    return false;
  }
};
)JS";

}  // namespace browser::webengine
