// The topic pages of the classic site: collapsible sections, the inherited and
// protected member filters, focusing editable content, and a small cookie store.
(function (window, $) {
  "use strict";

  function toggleSection(toggle) {
    var section = $(toggle).closest(".section");
    var content = section.find(".sectionContent").first();
    var icon = section.find(".collapsibleAreaIcon").first();
    var open = content.is(":visible");
    content.toggle(!open);
    // An open section shows the icon that collapses it, a closed one the icon that expands it.
    icon.toggleClass("collapsibleAreaCollapsing", !open).toggleClass("collapsibleAreaExpanding", open);
    $(toggle).attr("title", open ? "Expand" : "Collapse").attr("aria-expanded", String(!open));
  }

  // A row that is both inherited and protected shows only when both boxes are on.
  function applyFilters() {
    var inherited = $("input.libraryFilterInherited").first();
    var prot = $("input.libraryFilterProtected").first();
    var showInherited = inherited.length ? inherited.prop("checked") : true;
    var showProtected = prot.length ? prot.prop("checked") : true;
    $("tr.inherited, tr.protected").each(function () {
      var row = $(this);
      var visible = (!row.hasClass("inherited") || showInherited) && (!row.hasClass("protected") || showProtected);
      row.toggle(visible);
    });
  }

  window.focusEditableContent = function (id, tag) {
    var element = document.getElementById(id);
    if (!element) return;
    var target = $(element).find((tag || "div") + "[contenteditable=true]").first();
    if (target.length) target.trigger("focus");
  };

  window.qsSetCookie = function (name, value, days) {
    var text = encodeURIComponent(name) + "=" + encodeURIComponent(value) + "; path=/";
    if (days) {
      var expires = new Date();
      expires.setTime(expires.getTime() + days * 86400000);
      text += "; expires=" + expires.toUTCString();
    }
    document.cookie = text;
  };

  window.qsGetCookie = function (name) {
    var wanted = encodeURIComponent(name) + "=";
    var parts = document.cookie ? document.cookie.split("; ") : [];
    for (var i = 0; i < parts.length; ++i)
      if (parts[i].indexOf(wanted) === 0) return decodeURIComponent(parts[i].substring(wanted.length));
    return null;
  };

  $(function () {
    $(document).on("click", ".collapsibleAreaHref", function (event) {
      event.preventDefault();
      toggleSection(this);
    });
    $("input.libraryFilterInherited, input.libraryFilterProtected").prop("checked", true).on("change", applyFilters);
    $("div.libraryMemberFilter").show();
    applyFilters();
  });
})(window, jQuery);
