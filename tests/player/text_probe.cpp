// The text probe of the interaction fixture, registered for this folder's tests too.
#include "interaction/hands_fixture.h"

namespace nl::test {
NL_REGISTER(TextProbe, Behaviour)
void TextProbe::bind(Binder<TextProbe>& b) { b.method("ShowTextInfo", &TextProbe::ShowTextInfo); }
}  // namespace nl::test
