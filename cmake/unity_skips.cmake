# Sources that do not compile in one unity batch with the other sources of their
# target (names of anonymous namespaces meet, or headers of two layers declare the
# same name); each compiles on its own. tools/unity-skips/find_unity_skips.py finds
# them.
qs_unity_skip(kestrine_analysis lib/kestrine/analysis/src/doc_render.cpp)
qs_unity_skip(kestrine_db lib/kestrine/db/src/inheritance.cpp lib/kestrine/db/src/parse_queries.cpp lib/kestrine/db/src/source_text.cpp)
qs_unity_skip(kestrine_db_tests lib/kestrine/db/tests/unit_map_test.cpp)
qs_unity_skip(kestrine_incr lib/kestrine-incr/src/sync.cpp)
qs_unity_skip(kestrine_msbuild lib/kestrine/msbuild/src/property_eval.cpp)
qs_unity_skip(kestrine_parser_tests lib/kestrine/parser/tests/declarations_test.cpp)
qs_unity_skip(kestrine_sema lib/kestrine/sema/src/expr_eval.cpp)
qs_unity_skip(kestrine_server_protocol_tests lib/kestrine/server/tests/workspace_records_test.cpp)
qs_unity_skip(quillstone_program_tests quillstone/src/cli/tests/bad_manifest_test.cpp)
qs_unity_skip(quillstone_render_chm_tests quillstone/src/render/chm/tests/chm_renderer_test.cpp)
qs_unity_skip(quillstone_render_tests quillstone/src/render/tests/template_args_test.cpp)
qs_unity_skip(quillstone_markup_tests quillstone/src/markup/tests/safe_url_test.cpp)
qs_unity_skip(quillstone_update_service_tests quillstone/src/update/tests/update_check_test.cpp)
qs_unity_skip(template_handlebars_tests lib/template-handlebars/tests/render_test.cpp)
qs_unity_skip(template_jinja lib/template-jinja/src/lexer.cpp)
