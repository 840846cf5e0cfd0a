// The client script of the learn theme: the navigation tree, the search box, the colour
// theme switch and Pascal highlighting. Every page carries three meta elements:
//
//   <meta name="toc-key" content="Acme.Geometry.Shapes">     key in window.Quillstone.toc
//   <meta name="uid" content="Acme.Geometry.Shapes.TShape">   the tree node to mark
//   <meta name="search-index" content="toc/search-index.js">  loaded on first search
//
// The page's own TOC script has registered its items before this script runs. Links in
// the tree and the search index are relative to the site root, which is found from the
// search index path, so the site works from file:// as well as over HTTP.
import './prism_manual.js';
import Prism from 'prismjs';
import 'prismjs/components/prism-pascal.js';
import fuzzysort from 'fuzzysort';
import chevronIcon from 'lucide-static/icons/chevron-right.svg';
import searchIcon from 'lucide-static/icons/search.svg';
import sunIcon from 'lucide-static/icons/sun.svg';
import moonIcon from 'lucide-static/icons/moon.svg';
import menuIcon from 'lucide-static/icons/menu.svg';
import copyIcon from 'lucide-static/icons/copy.svg';
import checkIcon from 'lucide-static/icons/check.svg';

const TREE_STATE_KEY = 'quillstone-toc-state';
const THEME_KEY = 'quillstone-theme';
const SEARCH_INDEX_SUFFIX = 'toc/search-index.js';
const MAX_SEARCH_RESULTS = 20;

function meta(name) {
  const el = document.querySelector(`meta[name="${name}"]`);
  return el ? el.getAttribute('content') : null;
}

// The folder of the site root as a relative prefix ("" or "../").
function siteRoot() {
  const index = meta('search-index') || SEARCH_INDEX_SUFFIX;
  return index.endsWith(SEARCH_INDEX_SUFFIX) ? index.slice(0, index.length - SEARCH_INDEX_SUFFIX.length) : '';
}

function icon(svg, cls) {
  const span = document.createElement('span');
  span.className = 'qs-icon' + (cls ? ' ' + cls : '');
  span.setAttribute('aria-hidden', 'true');
  span.innerHTML = svg.replace(/<!--[\s\S]*?-->/g, '');
  return span;
}

function readJson(storage, key, fallback) {
  try {
    const text = storage.getItem(key);
    return text ? JSON.parse(text) : fallback;
  } catch {
    return fallback;
  }
}

function writeJson(storage, key, value) {
  try {
    storage.setItem(key, JSON.stringify(value));
  } catch {
    // Storage refused (private mode, quota): the state only lasts for this page.
  }
}

// ---- colour theme ----

function currentTheme() {
  return document.documentElement.classList.contains('theme-dark') ? 'dark' : 'light';
}

function applyTheme(theme) {
  const root = document.documentElement;
  root.classList.toggle('theme-dark', theme === 'dark');
  root.classList.toggle('theme-light', theme !== 'dark');
  const button = document.getElementById('qs-theme-toggle');
  if (button) {
    button.replaceChildren(icon(theme === 'dark' ? sunIcon : moonIcon));
    const label = theme === 'dark' ? 'Switch to the light theme' : 'Switch to the dark theme';
    button.setAttribute('aria-label', label);
    button.title = label;
  }
}

function setupTheme() {
  let stored = null;
  try {
    stored = localStorage.getItem(THEME_KEY);
  } catch {
    stored = null;
  }
  const preferred = window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
  applyTheme(stored === 'dark' || stored === 'light' ? stored : preferred);
  const button = document.getElementById('qs-theme-toggle');
  if (!button) return;
  button.addEventListener('click', () => {
    const next = currentTheme() === 'dark' ? 'light' : 'dark';
    try {
      localStorage.setItem(THEME_KEY, next);
    } catch {
      // not kept
    }
    applyTheme(next);
  });
}

// ---- navigation tree ----

function buildTree(container, items, uid, root) {
  const expanded = new Set(readJson(sessionStorage, TREE_STATE_KEY, []));
  const saveState = () => writeJson(sessionStorage, TREE_STATE_KEY, [...expanded]);
  let current = null;

  const makeList = (list, depth) => {
    const ul = document.createElement('ul');
    ul.className = 'qs-tree-list';
    ul.setAttribute('role', depth === 0 ? 'tree' : 'group');
    for (const item of list) ul.appendChild(makeItem(item, depth));
    return ul;
  };

  const setExpanded = (li, id, open) => {
    li.classList.toggle('is-expanded', open);
    li.setAttribute('aria-expanded', open ? 'true' : 'false');
    if (open) expanded.add(id);
    else expanded.delete(id);
  };

  const makeItem = (item, depth) => {
    const li = document.createElement('li');
    li.className = 'qs-tree-item';
    li.setAttribute('role', 'treeitem');
    li.dataset.id = item.id;
    const row = document.createElement('div');
    row.className = 'qs-tree-row';
    row.style.setProperty('--qs-depth', String(depth));
    const children = Array.isArray(item.children) ? item.children : [];
    if (children.length) {
      const toggle = document.createElement('button');
      toggle.type = 'button';
      toggle.className = 'qs-tree-toggle';
      toggle.setAttribute('aria-label', 'Expand ' + item.title);
      toggle.appendChild(icon(chevronIcon));
      toggle.addEventListener('click', () => {
        setExpanded(li, item.id, !li.classList.contains('is-expanded'));
        saveState();
      });
      row.appendChild(toggle);
    } else {
      const spacer = document.createElement('span');
      spacer.className = 'qs-tree-spacer';
      row.appendChild(spacer);
    }
    let label;
    if (typeof item.href === 'string') {
      label = document.createElement('a');
      label.href = root + item.href;
    } else {
      label = document.createElement('span');
      label.tabIndex = -1;
    }
    label.className = 'qs-tree-label';
    label.textContent = item.title;
    label.title = item.title;
    row.appendChild(label);
    li.appendChild(row);
    if (children.length) {
      li.appendChild(makeList(children, depth + 1));
      setExpanded(li, item.id, expanded.has(item.id));
    }
    if (item.id === uid && !current) {
      current = li;
      li.classList.add('is-current');
      label.setAttribute('aria-current', 'page');
    }
    return li;
  };

  container.replaceChildren(makeList(items, 0));
  if (current) {
    // The current page's ancestors open without changing the remembered state.
    for (let p = current.parentElement; p && p !== container; p = p.parentElement)
      if (p.classList.contains('qs-tree-item')) {
        p.classList.add('is-expanded');
        p.setAttribute('aria-expanded', 'true');
      }
    const row = current.querySelector('.qs-tree-row');
    if (row && row.scrollIntoView) row.scrollIntoView({ block: 'nearest' });
  }
  container.addEventListener('keydown', (event) => treeKeys(event, setExpanded, saveState));
}

// Arrow keys move between visible rows; left and right close and open a branch.
function treeKeys(event, setExpanded, saveState) {
  const target = event.target;
  const li = target.closest && target.closest('.qs-tree-item');
  if (!li) return;
  const rows = [...event.currentTarget.querySelectorAll('.qs-tree-label')].filter((el) => el.offsetParent !== null);
  const at = rows.indexOf(li.querySelector(':scope > .qs-tree-row > .qs-tree-label'));
  const focus = (i) => {
    const el = rows[Math.max(0, Math.min(rows.length - 1, i))];
    if (el) el.focus();
  };
  switch (event.key) {
  case 'ArrowDown': focus(at + 1); break;
  case 'ArrowUp': focus(at - 1); break;
  case 'ArrowRight':
    if (li.querySelector(':scope > ul')) {
      setExpanded(li, li.dataset.id, true);
      saveState();
    }
    break;
  case 'ArrowLeft':
    if (li.classList.contains('is-expanded')) {
      setExpanded(li, li.dataset.id, false);
      saveState();
    } else {
      const parent = li.parentElement.closest('.qs-tree-item');
      if (parent) parent.querySelector(':scope > .qs-tree-row > .qs-tree-label').focus();
    }
    break;
  default: return;
  }
  event.preventDefault();
}

function setupTree() {
  const container = document.getElementById('qs-tree');
  if (!container) return;
  const key = meta('toc-key');
  const tocs = (window.Quillstone && window.Quillstone.toc) || {};
  const items = key && Array.isArray(tocs[key]) ? tocs[key] : [];
  buildTree(container, items, meta('uid'), siteRoot());
  const toggle = document.getElementById('qs-nav-toggle');
  if (toggle) {
    toggle.replaceChildren(icon(menuIcon));
    toggle.addEventListener('click', () => {
      const open = document.body.classList.toggle('qs-nav-open');
      toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
    });
  }
}

// ---- search ----

let searchItems = null;
let searchLoading = null;

// The names a title is known by, lower case: the qualified name without parameters and
// result ("tvirtualtree.getnodedata" of "TVirtualTree.GetNodeData(Node: Pointer): Pointer"),
// its last part ("getnodedata") and that part without type parameters ("tlist" of "TList<T>").
function searchNames(title) {
  let depth = 0;
  let end = title.length;
  let lastDot = -1;
  for (let i = 0; i < title.length; ++i) {
    const c = title[i];
    if (c === '<') ++depth;
    else if (c === '>') --depth;
    else if (depth === 0 && (c === '(' || c === ':')) {
      end = i;
      break;
    } else if (depth === 0 && c === '.') lastDot = i;
  }
  const qualified = title.slice(0, end).trim().toLowerCase();
  const name = qualified.slice(lastDot + 1);
  const bare = name.replace(/<.*$/, '');
  return [qualified, name, bare];
}

// 0 when the query is one of the names of the item, 1 when one of them starts with it, 2
// otherwise.
function matchRank(query, item) {
  if (item.names.includes(query)) return 0;
  return item.names.some((n) => n.startsWith(query)) ? 1 : 2;
}

// The fuzzy matches of `query`, exact names first, then names that start with the query,
// then the rest; the fuzzy order within each of these.
function searchResults(query, items) {
  const wanted = query.toLowerCase();
  const ranked = fuzzysort.go(query, items, { key: 'prepared' }).map((r) => ({ r, rank: matchRank(wanted, r.obj) }));
  ranked.sort((a, b) => a.rank - b.rank);
  return ranked.slice(0, MAX_SEARCH_RESULTS).map((x) => x.r);
}

function loadSearchIndex() {
  if (searchItems) return Promise.resolve(searchItems);
  if (searchLoading) return searchLoading;
  searchLoading = new Promise((resolve) => {
    const done = () => {
      const index = window.Quillstone && window.Quillstone.searchIndex;
      const items = index && Array.isArray(index.items) ? index.items : [];
      searchItems = items.map((item) => ({ title: item.title, url: item.url, prepared: fuzzysort.prepare(item.title),
        names: searchNames(item.title) }));
      resolve(searchItems);
    };
    const script = document.createElement('script');
    script.src = meta('search-index') || SEARCH_INDEX_SUFFIX;
    script.onload = done;
    script.onerror = done;
    document.head.appendChild(script);
  });
  return searchLoading;
}

function setupSearch() {
  const form = document.getElementById('qs-search');
  const input = document.getElementById('qs-search-input');
  const list = document.getElementById('qs-search-results');
  if (!form || !input || !list) return;
  const iconSlot = form.querySelector('.qs-search-icon');
  if (iconSlot) iconSlot.replaceChildren(icon(searchIcon));
  const root = siteRoot();
  let active = -1;

  const close = () => {
    list.hidden = true;
    input.setAttribute('aria-expanded', 'false');
    active = -1;
  };
  const mark = (i) => {
    const options = list.querySelectorAll('[role="option"]');
    options.forEach((el, n) => el.setAttribute('aria-selected', n === i ? 'true' : 'false'));
    active = i;
    if (options[i]) {
      input.setAttribute('aria-activedescendant', options[i].id);
      options[i].scrollIntoView({ block: 'nearest' });
    }
  };
  const show = (results) => {
    list.replaceChildren();
    results.forEach((r, n) => {
      const li = document.createElement('li');
      li.setAttribute('role', 'option');
      li.id = 'qs-search-option-' + n;
      const a = document.createElement('a');
      a.href = root + r.obj.url;
      a.textContent = r.obj.title;
      li.appendChild(a);
      list.appendChild(li);
    });
    if (!results.length) {
      const li = document.createElement('li');
      li.className = 'qs-search-empty';
      li.textContent = 'No results';
      list.appendChild(li);
    }
    list.hidden = false;
    input.setAttribute('aria-expanded', 'true');
    mark(results.length ? 0 : -1);
  };
  const run = async () => {
    const query = input.value.trim();
    if (!query) return close();
    const items = await loadSearchIndex();
    if (input.value.trim() !== query) return;
    show(searchResults(query, items));
  };

  input.addEventListener('focus', () => loadSearchIndex());
  input.addEventListener('input', run);
  input.addEventListener('keydown', (event) => {
    const count = list.querySelectorAll('[role="option"]').length;
    if (event.key === 'ArrowDown' && count) {
      mark((active + 1) % count);
    } else if (event.key === 'ArrowUp' && count) {
      mark((active - 1 + count) % count);
    } else if (event.key === 'Escape') {
      close();
      input.blur();
    } else {
      return;
    }
    event.preventDefault();
  });
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const link = list.querySelectorAll('[role="option"] a')[Math.max(active, 0)];
    if (link) window.location.href = link.href;
  });
  document.addEventListener('click', (event) => {
    if (!form.contains(event.target)) close();
  });
  document.addEventListener('keydown', (event) => {
    const typing = /^(INPUT|TEXTAREA|SELECT)$/.test(document.activeElement && document.activeElement.tagName);
    if (event.key === '/' && !typing) {
      event.preventDefault();
      input.focus();
    }
  });
}

// ---- code ----

function setupCode() {
  for (const code of document.querySelectorAll('pre > code')) {
    if (!/\blanguage-/.test(code.className)) code.classList.add('language-pascal');
    code.classList.replace('language-delphi', 'language-pascal');
    Prism.highlightElement(code);
    const pre = code.parentElement;
    if (!navigator.clipboard || pre.querySelector('.qs-copy')) continue;
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'qs-copy';
    button.setAttribute('aria-label', 'Copy code');
    button.title = 'Copy code';
    button.appendChild(icon(copyIcon));
    button.addEventListener('click', () => {
      navigator.clipboard.writeText(code.textContent).then(() => {
        button.replaceChildren(icon(checkIcon));
        setTimeout(() => button.replaceChildren(icon(copyIcon)), 1500);
      }, () => {});
    });
    pre.appendChild(button);
    pre.classList.add('qs-has-copy');
  }
}

function start() {
  setupTheme();
  setupTree();
  setupSearch();
  setupCode();
}

window.Quillstone = window.Quillstone || {};
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
