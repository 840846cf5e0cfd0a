var tocData = [{"title":"Quote \" and back\\slash","key":"id\"with'quote","href":"Quote.html"},{"title":"TList\u003cT\u003e","key":"Col.TList`1","href":"Col.TList(T).html","children":[{"title":"\u003c/script\u003e\u003cscript\u003ealert(1)\u003c/script\u003e","key":"a\u0026b"},{"title":"Line\u2028Sep \u0026 \u003c!--","key":"x\\y"}]
},{"title":"Empty","key":"empty"}]
