#pragma once
// The program's version resource, made from the version the build gives (CORVANE_STUDIO_VERSION,
// the same text `--version` prints). A Linux executable carries no version resource, so the
// program registers it once at start-up; GetFileVersionInfo on the program then answers it.
// GUI thread, or any thread before windows exist (registration takes the layer's lock).

// Registers the studio's version as the running program's; calling it again is harmless.
void RegisterStudioVersion();
