# Tests of the custom-controller area "editors".
