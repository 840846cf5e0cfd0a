// $.cookie(name) reads a cookie; $.cookie(name, value, {expires: days, path}) writes one;
// $.removeCookie(name) deletes it. Names and values are URI-encoded.
(function ($) {
  "use strict";
  $.cookie = function (name, value, options) {
    var key = encodeURIComponent(name);
    if (value !== undefined) {
      options = $.extend({ path: "/" }, options);
      var text = key + "=" + encodeURIComponent(String(value)) + "; path=" + options.path;
      if (typeof options.expires === "number") {
        var when = new Date();
        when.setTime(when.getTime() + options.expires * 86400000);
        text += "; expires=" + when.toUTCString();
      }
      document.cookie = text;
      return text;
    }
    var parts = document.cookie ? document.cookie.split("; ") : [];
    for (var i = 0; i < parts.length; ++i) {
      var at = parts[i].indexOf("=");
      if (parts[i].substring(0, at) === key) return decodeURIComponent(parts[i].substring(at + 1));
    }
    return undefined;
  };
  $.removeCookie = function (name, options) {
    $.cookie(name, "", $.extend({}, options, { expires: -1 }));
    return $.cookie(name) === undefined;
  };
})(jQuery);
