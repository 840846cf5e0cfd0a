// The topic pages of the classic site: their place in the frame set, collapsible
// sections, the inherited and protected member filters, focusing editable content, and
// a small cookie store.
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

  // Called by the script in the head of every topic page with the page's topic id: a
  // page opened alone comes back inside the frame set (index.html?page); inside a help
  // file it keeps the help viewer's font size; in the frame set it marks its entry in
  // the navigation tree.
  window.qsTopicFrame = function (topicId, indexHref) {
    if (window.top === window.self) {
      var address = window.location.href;
      if (!/(mk:@MSITStore|ms-help):?/i.test(address)) {
        window.top.location.href = indexHref + "?" + address.substring(address.lastIndexOf("/") + 1);
      } else {
        window.addEventListener("load", function () {
          document.body.style.fontSize = "10.5pt";
          var icons = document.getElementsByClassName("collapsibleAreaIcon");
          for (var i = 0; i < icons.length; ++i) icons[i].style.marginTop = "1em";
        });
      }
    } else if (window.top.frames["navigationFrame"]) {
      var select = function () {
        window.top.frames["navigationFrame"].postMessage({ action: "selectTocItem", itemKey: topicId }, "*");
      };
      window.addEventListener("load", select);
      // A tree that was not ready when this page loaded asks again.
      window.addEventListener("message", function (event) {
        if (event.source === window.top.frames["navigationFrame"] && event.data && event.data.action === "tocReady")
          select();
      });
    }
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
