#pragma once
// Puts the window layer's icons behind the workspace core's icon operations: copies made from the
// picture, image-list streams, the default group icon and the system's icon sizes.

// Installs them for the life of the program; again is harmless.
void InstallProjectIconOperations();
