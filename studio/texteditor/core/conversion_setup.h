#pragma once
// Installs the text editor core's find engine and message queue as the services the storage
// converters use (storage/converters/conversion_services.h). Called once at start-up; calling it
// again changes nothing.

void InstallConversionServices();
