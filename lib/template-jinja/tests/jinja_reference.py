"""python3-jinja2 set up the way our engine behaves, as the reference of the
differential test and of the benchmark comparison.

    env = make_environment({"page.html": "{{ x }}"}, trim=True, undefined="chainable")
    env.get_template("page.html").render(load_data('{"x": "<"}'))   # '&lt;'

Settings that differ from jinja2's defaults on purpose: HTML escaping also replaces "/"
and writes &quot; and &#x27;; maps iterate in key order; tojson keeps non-ASCII text but
escapes U+2028 and U+2029; a template with CRLF line breaks keeps them.
"""
import json

import jinja2
from markupsafe import Markup

_ENTITIES = str.maketrans({"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#x27;", "/": "&#x2f;"})


def html_escape(text):
    return text.translate(_ENTITIES)


def autoescape_by_name(name):
    for suffix in (".j2", ".jinja", ".jinja2"):
        if name.endswith(suffix):
            name = name[: -len(suffix)]
            break
    return name.rsplit(".", 1)[-1] in ("html", "htm", "xml") if "." in name else False


@jinja2.pass_eval_context
def _finalize(eval_ctx, value):
    if eval_ctx.autoescape and not isinstance(value, (Markup, jinja2.Undefined)):
        return Markup(html_escape(str(value)))
    return value


def _escape(value):
    return value if isinstance(value, Markup) else Markup(html_escape(str(value)))


def _dumps(obj, **kwargs):
    text = json.dumps(obj, sort_keys=True, ensure_ascii=False)
    return text.replace("\u2028", "\\u2028").replace("\u2029", "\\u2029")


def make_environment(templates, trim=True, undefined="lenient", crlf=False, keep_trailing_newline=False):
    env = jinja2.Environment(
        loader=jinja2.DictLoader(templates),
        trim_blocks=trim,
        lstrip_blocks=trim,
        keep_trailing_newline=keep_trailing_newline,
        newline_sequence="\r\n" if crlf else "\n",
        undefined=jinja2.ChainableUndefined if undefined == "chainable" else jinja2.Undefined,
        autoescape=autoescape_by_name,
        finalize=_finalize,
    )
    env.filters["escape"] = env.filters["e"] = _escape
    env.policies["json.dumps_function"] = _dumps
    return env


def load_data(text):
    """JSON with every object's keys in sorted order, as our maps iterate."""
    return json.loads(text, object_pairs_hook=lambda pairs: dict(sorted(pairs)))
