// What every renderer's run shares around its pages: whether the user asked it to stop,
// how an error that does not end the run reaches the user, and the join of the page
// workers.
//
//   if (interrupted(input)) return std::unexpected(docgen::canceled());
//   report(input, wrote.error());        // one Error event with the error's cause chain
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "channel/scope.h"
#include "support/error.h"
#include "quillstone/docgen/doc_renderer.h"

namespace quillstone::render {

/// Whether the run's interrupt flag is set; never without a flag.
bool interrupted(const docgen::RenderInput &input);

/// Sends `error` as an Error event whose text is its display chain; the run goes on.
void report(const docgen::RenderInput &input, const kestrine::Error &error);

/// Reports that the page titled `title` failed with an exception, which ends only that page.
void report_page_panic(const docgen::RenderInput &input, std::string_view title);

/// Runs `build` for the page titled `title`: its value, or nullopt when it threw, which is
/// reported as that page's fault alone (the worker goes on with the next page).
template <class Build>
std::optional<std::invoke_result_t<Build &>> guarded_page(const docgen::RenderInput &input,
                                                          std::string_view title, Build &&build) {
  try {
    return build();
  } catch (...) {
    report_page_panic(input, title);
    return std::nullopt;
  }
}

/// Joins the workers, the last spawned first, and gives the first error met that way;
/// the workers not joined by then are joined when their scope ends. A worker ended by an exception
/// is a broken invariant: a page's own faults are reported by the worker and never escape it.
kestrine::Result<void>
join_page_workers(std::span<channel::ScopedThread<kestrine::Result<void>>> workers);

} // namespace quillstone::render
