// The scripts the browser control runs in its pages, and how text goes into them.
//
//   ScriptString("a\"</script>")  -> "\"a\\\"\\u003c/script\\u003e\""
//   PasteHtmlScript("<b>x</b>")   -> a script whose value tells whether the HTML went in
//
// Text goes into a script only JSON-encoded by `ScriptString`, never spliced in.
#pragma once

#include <QString>
#include <QStringList>

namespace corvane::components {

/// `text` as a JavaScript string literal: JSON with "<", ">", "&", U+2028 and U+2029
/// escaped as well, so that it is safe inside a script element too.
QString ScriptString(const QString &text);

/// A script whose value describes the selection: an object with "complete" (the
/// document's ready state is complete), "kind" ("None" without a selection or for a
/// caret, "Control" for a range holding exactly one element and no text, else "Text"),
/// "range" (a selection range exists and it is no control selection), "text" and "html".
QString SelectionScript();

/// A script that puts `html` in place of the selection with the editing command
/// insertHTML (one undo step) when `SelectionScript` would report a range in a complete
/// document; its value is whether it did.
QString PasteHtmlScript(const QString &html);

/// The script put into every new document ahead of the page's own: `window.external`
/// with one function per name in `methods`, whose calls are queued until the web channel
/// (`web_channel_js`, Qt's qwebchannel.js, kept out of the page's global names) is up
/// and then go to its object `object_name`, in order.
QString ExternalStubScript(const QStringList &methods, const QString &object_name,
                           const QString &web_channel_js);

} // namespace corvane::components
