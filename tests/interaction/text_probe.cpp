/*
 * Registers TextProbe as a Behaviour and binds ShowTextInfo by name.
 */
#include "hands_fixture.h"

namespace nl::test {
NL_REGISTER(TextProbe, Behaviour)
void TextProbe::bind(Binder<TextProbe>& b) { b.method("ShowTextInfo", &TextProbe::ShowTextInfo); }
}  // namespace nl::test
