// The product's windows in Qt, for code that does not include Qt itself.
#pragma once

#include <memory>

#include "quillstone/product_ui.h"

namespace quillstone::forms {

/// The Qt windows (`TQtProductUi` of qt_forms.h); without the host's QApplication they
/// fall back to the plain ones.
std::shared_ptr<bootstrap::IProductUi> CreateQtProductUi();

} // namespace quillstone::forms
