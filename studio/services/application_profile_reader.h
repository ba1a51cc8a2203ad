#pragma once
// Puts the application object's profile behind the cores' application profile reader.

// Reads through AfxGetApp() at each call, so an application made later serves too.
void InstallApplicationProfileReader();
