package com.acme;

/** The class that two archives both hold. */
public class Twin {
    public int getSide() {
        return 1;
    }
}
