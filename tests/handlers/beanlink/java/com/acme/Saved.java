package com.acme;

import java.io.Serializable;

/** A bean shipped as a serialized prototype. */
public class Saved implements Serializable {
    private static final long serialVersionUID = 1L;
    private String label = "";

    public String getLabel() {
        return label;
    }

    public void setLabel(String label) {
        this.label = label;
    }
}
