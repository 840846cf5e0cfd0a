/*
 * Gives page renderers shared ways to stop, report and join: reported faults go out as Error
 * events through the input's callback, while a worker's returned error goes back to the caller.
 */
#include "quillstone/render/render_run.h"

#include "support/fatal.h"

namespace quillstone::render {

bool interrupted(const docgen::RenderInput &input) { return docgen::interrupted(input.interrupt); }

void report(const docgen::RenderInput &input, const kestrine::Error &error) {
  input.events(docgen::DocgenEvent::Error{error.display_chain()});
}

void report_page_panic(const docgen::RenderInput &input, std::string_view title) {
  report(input,
         kestrine::Error::format("Panic occurred when rendering topic '{}': Any {{ .. }}", title));
}

kestrine::Result<void>
join_page_workers(std::span<channel::ScopedThread<kestrine::Result<void>>> workers) {
  for (auto it = workers.rbegin(); it != workers.rend(); ++it) {
    auto ended = it->join();
    // The outer result tells how the thread ended, the inner one what the worker returned.
    if (!ended)
      kestrine::fatal_fault("page worker ended by a fault: " + ended.error().message);
    // If the first and the third of three workers failed, the third's error is returned and the
    // first's is not looked at.
    if (!*ended)
      return std::move(*ended);
  }
  return {};
}

} // namespace quillstone::render
