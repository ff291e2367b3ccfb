# Tests of the custom-controller area "runtime".
