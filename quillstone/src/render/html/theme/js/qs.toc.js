// The navigation frame of the classic site: the Contents tree, the Index tab with its
// search box, and selectTocItem, through which the page in the content frame marks
// itself in the tree. Expects the global tocData (toc.js) and toc.html's elements.
(function (window, $) {
  "use strict";

  var pendingKey = null;  // asked for before the tree existed
  var indexBuilt = false;
  var fillingSearch = false;

  function openInContent(href) {
    if (href && href !== "#") window.open(href, "contentFrame");
  }

  // Options of both trees; `contents` adds the Contents tree's own handlers.
  window.qsTocTreeOptions = function (extra, contents) {
    var options = {
      source: window.tocData || [],
      clickFolderMode: 1,
      debugLevel: 0,
      selectMode: 1,
      escapeTitles: true,
      toggleEffect: { effect: "slideToggle", duration: 200 },
      // The expander of a branch is a button: it is named after its node.
      enhanceTitle: function (event, data) {
        $(data.node.span).children(".fancytree-expander[role=button]").attr("aria-label", "Expand or collapse " + data.node.title);
      },
      activate: function (event, data) {
        var href = data.node.data.href;
        if (href && href !== "#") openInContent(href);
        else if (contents) data.node.setExpanded(true);
      }
    };
    return $.extend(options, extra || {});
  };

  function contentsTree() {
    var element = $("#tab-toc");
    return element.length && element.data("ui-fancytree") ? $.ui.fancytree.getTree(element) : null;
  }

  // Activates the node whose key is `key` without opening it again, and scrolls it into view.
  window.selectTocItem = function (key, scroll) {
    if (scroll === undefined) scroll = true;
    var tree = contentsTree();
    if (!tree) {
      pendingKey = key;
      return;
    }
    var node = tree.getNodeByKey(String(key));
    if (!node || node === tree.getActiveNode()) return;
    node.makeVisible({ noAnimation: true, scrollIntoView: false });
    node.setActive(true, { noEvents: true });
    if (scroll && node.span) {
      var panel = $("#tab-toc");
      var top = $(node.span).offset().top - panel.offset().top + panel.scrollTop();
      panel.stop().animate({ scrollTop: Math.max(0, top - panel.height() / 2) }, 200);
    }
  };

  function indexTree() {
    var element = $("#tab-index");
    return indexBuilt ? $.ui.fancytree.getTree(element) : null;
  }

  function buildIndex() {
    if (indexBuilt) return;
    indexBuilt = true;
    $("#tab-index").fancytree(window.qsTocTreeOptions({
      toggleEffect: { effect: "slideToggle", duration: 200 },
      activate: function (event, data) {
        openInContent(data.node.data.href);
        fillingSearch = true;
        $("#searchBox").val(data.node.title);
        fillingSearch = false;
      }
    }, false));
  }

  function findByPrefix(tree, text) {
    var wanted = text.toLowerCase();
    var found = null;
    tree.visit(function (node) {
      if (node.title.toLowerCase().indexOf(wanted) === 0) {
        found = node;
        return false;
      }
    });
    return found;
  }

  function activateQuietly(node) {
    node.makeVisible({ noAnimation: true });
    node.setActive(true, { noEvents: true });
    if (node.span) node.span.scrollIntoView({ block: "nearest" });
  }

  function wireSearch() {
    var box = $("#searchBox");
    box.on("textchange", function () {
      if (fillingSearch) return;
      var tree = indexTree();
      var text = box.val();
      if (!tree || !text) return;
      var node = findByPrefix(tree, text);
      if (node) activateQuietly(node);
    });
    box.on("keydown", function (event) {
      var tree = indexTree();
      var active = tree && tree.getActiveNode();
      if (event.key === "Escape") {
        box.val("");
        return;
      }
      if (!active) return;
      var next = null;
      if (event.key === "ArrowUp") next = active.getPrevSibling();
      else if (event.key === "ArrowDown") next = active.getNextSibling();
      else if (event.key === "Enter") {
        openInContent(active.data.href);
        event.preventDefault();
        return;
      }
      if (next) {
        activateQuietly(next);
        fillingSearch = true;
        box.val(next.title);
        fillingSearch = false;
        event.preventDefault();
      }
    });
    box.on("mousedown", function () {
      if (!box.is(":focus")) {
        setTimeout(function () { box.trigger("focus").trigger("select"); }, 0);
      }
    });
  }

  // Called by toc.html once the Contents tree exists.
  window.qsTocReady = function () {
    $("#tab-index").css("top", "100px");
    $("#tabs").tabs({
      active: 0,
      activate: function (event, ui) {
        if (ui.newPanel.attr("id") === "tab-index") {
          buildIndex();
          $("#searchLayout").show();
          $("#searchBox").trigger("focus").trigger("select");
        } else {
          $("#searchLayout").hide();
        }
      }
    });
    // The tab (the list item) is the control: the links jQuery UI finds the panels by are
    // taken out of focus and pointer, and a click on a tab selects it.
    var tabs = $("#tabs");
    tabs.find(".ui-tabs-anchor").attr("inert", "");
    tabs.find(".ui-tabs-tab").on("click", function () { tabs.tabs("option", "active", $(this).index()); });
    wireSearch();
    // The page in the content frame may have loaded before the tree: it says again
    // which page it is.
    var content = window.parent && window.parent.frames["contentFrame"];
    if (content && content !== window) content.postMessage({ action: "tocReady" }, "*");
    if (pendingKey !== null) {
      var key = pendingKey;
      pendingKey = null;
      window.selectTocItem(key);
    }
  };
})(window, jQuery);
