// A per-thread flag of a loaded module.
namespace {
// thread_local in a comment is not looked at
thread_local bool t_flag = false;
}  // namespace
