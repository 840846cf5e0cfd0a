// A browser control that shows the documentation editor page.
//
//   page->navigate("file:///home/u/.local/share/Quillstone/Start.html");
//   page->on_document_complete([&] { page->run_script("init()"); });
//   page->eval("getDoc()", [](kestrine::Result<std::string> json) { ... });
//
// The page pushes its selection to the host (`selection()` reads the last one) and calls
// the object given to `set_external` as `window.external`. Main thread only; callbacks
// arrive on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fennick/host/disposable.h"
#include "support/error.h"

namespace fennick::host {

/// What the page last reported as selected.
struct PageSelection {
  std::string text;
  std::string html;
  bool collapsed = true;
};

/// The object the page calls as `window.external`: a method name and JSON arguments in,
/// JSON out.
class PageExternal {
public:
  virtual ~PageExternal() = default;
  virtual std::string call(const std::string &method, const std::string &json_args) = 0;
};

/// A key or mouse event the page is about to handle.
struct PageInput {
  std::string key; ///< "Ctrl+V", "Enter"; empty for a mouse event
  bool mouse = false;
};

class PageHost {
public:
  virtual ~PageHost() = default;
  virtual void navigate(const std::string &url) = 0;
  virtual DisposableRef on_document_complete(std::function<void()> complete) = 0;
  virtual bool busy() const = 0;
  virtual void stop() = 0;
  virtual void set_focus() = 0;
  virtual bool has_focus() const = 0;
  /// Runs a script for its effects.
  virtual void run_script(const std::string &js) = 0;
  /// Evaluates `js`; `done` gets its JSON result or the page's error, on the main thread.
  virtual void eval(const std::string &js,
                    std::function<void(kestrine::Result<std::string>)> done) = 0;
  virtual PageSelection selection() const = 0;
  /// An editing command ("Bold", "InsertOrderedList") with an optional value.
  virtual bool exec(const std::string &command, const std::string &value = {}) = 0;
  virtual void paste_html(const std::string &html) = 0;
  virtual void set_external(std::shared_ptr<PageExternal> external) = 0;
  /// `filter` sees each input first; answering true swallows it.
  virtual DisposableRef add_input_filter(std::function<bool(const PageInput &)> filter) = 0;
};

} // namespace fennick::host
