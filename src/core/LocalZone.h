#pragma once

// While TZ is unset, glibc looks at /etc/localtime again at every local-time
// conversion (a stat each; several per message). Naming that same file in TZ
// makes it read once: local times stay the machine's, and a zone changed
// while the program runs is seen at its next start. A TZ already set is left
// alone. Call before other threads start: it changes the environment.
void pinLocalZone();
