# Sources that do not compile in one unity batch with the other sources of their
# target (names of anonymous namespaces meet, or headers of two layers declare the
# same name); each compiles on its own. tools/unity-skips/find_unity_skips.py finds
# them.
qs_unity_skip(kestrine-probe tools/kestrine-probe/complete_command.cpp tools/kestrine-probe/docids_command.cpp tools/kestrine-probe/hierarchy_command.cpp tools/kestrine-probe/metadata_command.cpp tools/kestrine-probe/msbuild_command.cpp tools/kestrine-probe/parse_command.cpp tools/kestrine-probe/sema_command.cpp tools/kestrine-probe/symbols_command.cpp tools/kestrine-probe/units_command.cpp)
qs_unity_skip(kestrine_analysis lib/kestrine/analysis/src/cursor_target.cpp lib/kestrine/analysis/src/doc_check.cpp lib/kestrine/analysis/src/doc_render.cpp lib/kestrine/analysis/src/navigation.cpp lib/kestrine/analysis/src/outline.cpp lib/kestrine/analysis/src/symbol_metadata.cpp lib/kestrine/analysis/src/symbol_search.cpp lib/kestrine/analysis/src/type_hierarchy.cpp)
qs_unity_skip(kestrine_analysis_tests lib/kestrine/analysis/tests/doc_fixture.cpp lib/kestrine/db/tests/test_db.cpp)
qs_unity_skip(kestrine_completion lib/kestrine/completion/src/symbols.cpp)
qs_unity_skip(kestrine_db lib/kestrine/db/src/inheritance.cpp lib/kestrine/db/src/parse_queries.cpp lib/kestrine/db/src/source_text.cpp)
qs_unity_skip(kestrine_db_tests lib/kestrine/db/tests/unit_map_test.cpp)
qs_unity_skip(kestrine_incr lib/kestrine-incr/src/sync.cpp)
qs_unity_skip(kestrine_msbuild lib/kestrine/msbuild/src/property_eval.cpp)
qs_unity_skip(kestrine_parser lib/kestrine/parser/src/interfaces_first.cpp lib/kestrine/parser/src/loose_sources.cpp lib/kestrine/parser/src/parse_queries.cpp)
qs_unity_skip(kestrine_parser_tests lib/kestrine/parser/tests/declarations_test.cpp lib/kestrine/parser/tests/interfaces_first_test.cpp)
qs_unity_skip(kestrine_sema lib/kestrine/sema/src/declarations.cpp lib/kestrine/sema/src/doc_comment_text.cpp lib/kestrine/sema/src/expr_eval.cpp lib/kestrine/sema/src/sema.cpp lib/kestrine/sema/src/sema_expressions.cpp lib/kestrine/sema/src/system_unit.cpp lib/kestrine/sema/src/type_compat.cpp lib/kestrine/sema/src/valid_type.cpp)
qs_unity_skip(kestrine_sema_expr_tests lib/kestrine/db/tests/test_db.cpp)
qs_unity_skip(kestrine_server_protocol_tests lib/kestrine/server/tests/workspace_records_test.cpp)
qs_unity_skip(quillstone_program_tests quillstone/src/cli/tests/bad_manifest_test.cpp)
qs_unity_skip(quillstone_render_chm_tests quillstone/src/render/chm/tests/chm_renderer_test.cpp)
qs_unity_skip(quillstone_render_tests quillstone/src/render/tests/template_args_test.cpp)
qs_unity_skip(quillstone_transform_tests quillstone/src/transform/tests/safe_url_test.cpp)
qs_unity_skip(quillstone_update_service_tests platform/update/tests/update_check_test.cpp)
qs_unity_skip(template_handlebars_tests lib/template-handlebars/tests/render_test.cpp)
qs_unity_skip(template_jinja lib/template-jinja/src/lexer.cpp)
