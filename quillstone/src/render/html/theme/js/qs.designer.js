// The documentation editor's pages: reports every change of an editable block to the
// host (window.external, IDocumentationEditorExternal), keeps a spare row at the end of
// the editable tables, and inserts notes, code, definition tables and pasted HTML.
(function (window, $) {
  "use strict";

  var host = window.external || {};
  var SPARE_TABLES = "table#exceptions, table#permissions, table#authors, table#seealso, table.definition";

  function editable() {
    return $("#contentEditableControl").val() === "true";
  }

  function notify(target) {
    var member = $(target).closest("div.memberSummary[contenteditable=true]");
    if (member.length && typeof host.NotifyMemberModified === "function") host.NotifyMemberModified(member.attr("data-id"));
    else if (typeof host.MarkAsModified === "function") host.MarkAsModified();
  }

  function isChangeKey(event) {
    var code = event.keyCode;
    if (code === 16 || code === 17 || code === 9 || (code >= 33 && code <= 40)) return false;
    if (event.ctrlKey && (code === 65 || code === 67)) return false;
    return true;
  }

  function spareRow(table) {
    var row = $("<tr><td contenteditable=\"true\"></td><td contenteditable=\"true\"></td></tr>");
    $(table).append(row);
    return row;
  }

  function keepSpareRow(cell) {
    var row = $(cell).closest("tr");
    var table = row.closest(SPARE_TABLES);
    if (table.length && row.is(table.find("tr").last())) spareRow(table);
  }

  window.newBlockId = function () {
    function hex(n) {
      var s = "";
      for (var i = 0; i < n; ++i) s += Math.floor(Math.random() * 16).toString(16);
      return s;
    }
    return hex(8) + "-" + hex(4) + "-" + hex(4) + "-" + hex(4) + "-" + hex(12);
  };

  window.pasteHtml = function (html) {
    document.execCommand("insertHTML", false, html);
  };

  window.insertNote = function (type, caption, iconUri) {
    var note = $("<div class=\"alert\"><p class=\"alertTitle\"><img alt=\"\"> <span></span></p><div contenteditable=\"true\"></div></div>");
    note.attr({ "data-type": type, id: window.newBlockId() });
    note.find("img").attr("src", iconUri);
    note.find("span").text(caption);
    window.pasteHtml(note.prop("outerHTML"));
  };

  window.insertCode = function (language) {
    var code = $("<pre class=\"code\" contenteditable=\"true\"></pre>");
    code.attr({ "data-language": language || "Delphi", id: window.newBlockId() });
    window.pasteHtml(code.prop("outerHTML"));
  };

  window.insertDefinitionTable = function () {
    var table = $("<table class=\"definition\"><tr><th>Term</th><th>Description</th></tr></table>");
    table.attr("id", window.newBlockId());
    spareRow(table);
    window.pasteHtml(table.prop("outerHTML"));
  };

  $(function () {
    $("tr.inherited").hide();
    $("a, input").not("[contenteditable=true] a").attr("tabindex", "-1");
    if (!editable()) return;
    $(SPARE_TABLES).each(function () { spareRow(this); });
    $(document).on("keydown", "div[contenteditable=true], td[contenteditable=true]", function (event) {
      if (!isChangeKey(event)) return;
      notify(this);
      keepSpareRow(this);
    });
    $(document).on("cut paste", "div[contenteditable=true], td[contenteditable=true]", function () {
      notify(this);
      keepSpareRow(this);
    });
  });
})(window, jQuery);
