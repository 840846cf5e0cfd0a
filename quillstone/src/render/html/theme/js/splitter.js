// A vertical splitter for jQuery: the first child of the element is the left pane, the
// second the right pane, with a draggable bar (class "vsplitbar") between them. While
// the bar is dragged it has the class "active" and the "#cover" layer lies over the
// frames so that they do not swallow the mouse.
//
//   $("#main").splitter({ type: "v", sizeLeft: 300 });
(function ($) {
  "use strict";

  $.fn.splitter = function (options) {
    var settings = $.extend({ type: "v", sizeLeft: 200, minLeft: 200, minRight: 300 }, options);
    return this.each(function () {
      var main = $(this).css({ position: "relative" });
      var panes = main.children("div");
      var left = panes.eq(0), right = panes.eq(1);
      var bar = $("<div class=\"vsplitbar\"></div>").insertAfter(left);
      var cover = $("#cover");
      var leftWidth = settings.sizeLeft;
      $.each([left, bar, right], function (_, e) { e.css({ position: "absolute", top: 0 }); });

      function layout() {
        var total = main.width();
        var barWidth = bar.outerWidth() || 1;
        leftWidth = Math.max(settings.minLeft, Math.min(leftWidth, total - barWidth - settings.minRight));
        left.css({ left: 0, width: leftWidth, height: "100%" });
        bar.css({ left: leftWidth, height: "100%" });
        right.css({ left: leftWidth + barWidth, width: Math.max(0, total - leftWidth - barWidth), height: "100%" });
      }

      bar.on("mousedown", function (event) {
        event.preventDefault();
        bar.addClass("active");
        cover.show();
        var startX = event.pageX, startWidth = leftWidth;
        $(document).on("mousemove.splitter", function (e) {
          leftWidth = startWidth + (e.pageX - startX);
          layout();
        }).on("mouseup.splitter", function () {
          $(document).off(".splitter");
          bar.removeClass("active");
          cover.hide();
        });
      });
      main.on("resize", function (event) {
        if (event.target === main[0]) layout();
      });
      layout();
    });
  };
})(jQuery);
