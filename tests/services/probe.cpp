/*
 * Registers the recording behaviour and binds its methods to string names, so that calls made by
 * name reach it.
 */
#include "fixtures.h"

namespace nl::test {
NL_REGISTER(Probe, Behaviour)
void Probe::bind(Binder<Probe>& b) {
    b.method("Step", &Probe::Step);
    b.method("Hit", &Probe::Hit);
    b.method("Mark", &Probe::Mark);
    b.method("Value", &Probe::Value);
    b.method("Index", &Probe::Index);
    b.method("Flag", &Probe::Flag);
    b.method("Ping", &Probe::Ping);
}
}  // namespace nl::test
