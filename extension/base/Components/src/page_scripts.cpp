/*
 * Builds the JavaScript that the browser control runs in a page: reading the selection, pasting
 * HTML over it, and a window.external stub that forwards calls to a host object. The selection
 * scripts share qsSelection, so reading and pasting judge the selection alike. Host text enters a
 * script through ScriptString, which turns it into a literal.
 */
#include "corvane/components/page_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::components {
namespace {

// What both selection scripts share: the selection's kind and range, as SelectionScript
// describes them.
const char *const kSelectionFunction = R"js(
function qsSelection() {
  var s = window.getSelection();
  var kind = "None";
  var range = null;
  if (s && s.rangeCount > 0) {
    range = s.getRangeAt(0);
    if (!range.collapsed) {
      var nodes = Array.prototype.filter.call(range.cloneContents().childNodes, function (n) {
        return !(n.nodeType === 3 && n.data === "");
      });
      kind = nodes.length === 1 && nodes[0].nodeType === 1 && range.toString() === "" ? "Control" : "Text";
    }
  }
  return { complete: document.readyState === "complete", kind: kind,
           range: range !== null && kind !== "Control", selection: s, at: range };
})js";

} // namespace

QString ScriptString(const QString &text) {
  QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  QString literal = QString::fromUtf8(json.mid(1, json.size() - 2));
  QString out;
  out.reserve(literal.size());
  for (QChar c : literal) {
    switch (c.unicode()) {
    case '<': out += QLatin1String("\\u003c"); break;
    case '>': out += QLatin1String("\\u003e"); break;
    case '&': out += QLatin1String("\\u0026"); break;
    // These two separators are legal inside JSON strings, but older JavaScript engines treat them
    // as line ends, which would break the literal.
    case 0x2028: out += QLatin1String("\\u2028"); break;
    case 0x2029: out += QLatin1String("\\u2029"); break;
    default: out += c;
    }
  }
  return out;
}

// A bare caret answers kind "None" with range true and empty text and html. A selected image alone
// answers "Control" with range false, though html still holds its markup.
QString SelectionScript() {
  return QStringLiteral("(function () {") + QLatin1String(kSelectionFunction) + QStringLiteral(R"js(
  var q = qsSelection();
  var html = "";
  if (q.at && !q.at.collapsed) {
    var box = document.createElement("div");
    box.appendChild(q.at.cloneContents());
    html = box.innerHTML;
  }
  return { complete: q.complete, kind: q.kind, range: q.range, text: q.at ? q.at.toString() : "",
           html: html };
})())js");
}

// Gives false, and changes nothing, while the document is loading, when there is no range, or when
// the selection is a "Control". A caret counts as a range, so the HTML is then inserted there.
QString PasteHtmlScript(const QString &html) {
  return QStringLiteral("(function (html) {") + QLatin1String(kSelectionFunction) +
         QStringLiteral(R"js(
  var q = qsSelection();
  if (!q.complete || !q.range) return false;
  return document.execCommand("insertHTML", false, html);
})()js") +
         ScriptString(html) + QStringLiteral(")");
}

QString ExternalStubScript(const QStringList &methods, const QString &object_name,
                           const QString &web_channel_js) {
  // Calls made before the channel connects wait in the queue and are replayed in order once the
  // target is known; later ones go straight through. The stubs return nothing to the page.
  QStringList names;
  for (const QString &method : methods)
    names << ScriptString(method);
  // qwebchannel.js declares QWebChannel with var: inside this function it stays ours.
  return QStringLiteral("(function () {\n") + web_channel_js + QStringLiteral(R"js(
  var queue = [];
  var target = null;
  var external = {};
  [)js") +
         names.join(QLatin1Char(',')) + QStringLiteral(R"js(].forEach(function (name) {
    external[name] = function () {
      var args = Array.prototype.slice.call(arguments);
      if (target) target[name].apply(target, args);
      else queue.push([name, args]);
    };
  });
  window.external = external;
  if (typeof qt === "undefined" || !qt.webChannelTransport) return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    target = channel.objects[)js") +
         ScriptString(object_name) + QStringLiteral(R"js(] || null;
    if (!target) return;
    var waiting = queue;
    queue = [];
    waiting.forEach(function (call) { target[call[0]].apply(target, call[1]); });
  });
})();
)js");
}

} // namespace corvane::components
