// Prism highlights on its own once loaded unless told otherwise; the theme script
// decides when and what to highlight. Imported before prismjs.
window.Prism = window.Prism || {};
window.Prism.manual = true;
