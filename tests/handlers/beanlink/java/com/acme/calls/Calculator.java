package com.acme.calls;

import java.util.ArrayList;
import java.util.Date;
import java.util.List;
import java.util.Vector;

/** Methods taking and giving every kind of value the plug-in converts. */
public class Calculator {
    private Date last;

    public int add(int a, int b) {
        return a + b;
    }

    public String describe(String text) {
        return text == null ? "null" : "[" + text + "]";
    }

    public String longText(long value) {
        return Long.toString(value);
    }

    public long same(long value) {
        return value;
    }

    public byte minusOne() {
        return -1;
    }

    public char letter() {
        return 'Q';
    }

    public double half(double value) {
        return value / 2;
    }

    public boolean negate(boolean value) {
        return !value;
    }

    public Integer next(Integer value) {
        return value + 1;
    }

    public Date now() {
        last = new Date();
        return last;
    }

    public boolean sameAsLast(Date date) {
        return date == last;
    }

    public void nothing() {
    }

    public int sum(int[] values) {
        int total = 0;
        for (int value : values) {
            total += value;
        }
        return total;
    }

    public void doubleAll(int[] values) {
        for (int i = 0; i < values.length; i++) {
            values[i] *= 2;
        }
    }

    public String join(String[] parts) {
        return String.join(",", parts);
    }

    public String[] words() {
        return new String[] {"alpha", "beta"};
    }

    public int[][] grid() {
        return new int[][] {{1, 2}, {3, 4}, {5, 6}};
    }

    public int total(int[][] grid) {
        int total = 0;
        for (int[] row : grid) {
            for (int value : row) {
                total += value * (row == grid[0] ? 1 : 10);
            }
        }
        return total;
    }

    public long[] smalls() {
        return new long[] {-3L, 4L};
    }

    public long[] bigs() {
        return new long[] {1L, 1L << 40};
    }

    public Vector<String> vector() {
        return new Vector<>(List.of("a", "b", "c"));
    }

    public ArrayList<Integer> list() {
        return new ArrayList<>(List.of(10, 20, 30, 40));
    }
}
