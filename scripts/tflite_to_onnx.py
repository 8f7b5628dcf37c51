#!/usr/bin/python3
"""Converts a TensorFlow Lite model into an ONNX model (opset 11) for ONNX Runtime.

Reads the flatbuffer with the low-level flatbuffers API (field numbers below follow the TFLite
model layout, so no schema file is needed). Four-dimensional activations become NCHW; the graph
input is NCHW too, while the graph outputs keep the shapes the TFLite model declares. Weights
stored as float16 behind DEQUANTIZE are folded into float32 initialisers. Any operator outside
the small set the face and hand models use stops the conversion with an error.

Usage: tflite_to_onnx.py INPUT OUTPUT [--byte-range START END]
(the byte range selects a model packed inside a larger asset file).
"""

import argparse
import sys

import flatbuffers
import numpy as np
import onnx
from flatbuffers import number_types as fb
from flatbuffers import table
from onnx import TensorProto, helper, numpy_helper

OPSET = 11

# Builtin operator codes.
ADD, CONCATENATION, CONV_2D, DEPTHWISE_CONV_2D = 0, 2, 3, 4
DEQUANTIZE, FULLY_CONNECTED, LOGISTIC, MAX_POOL_2D = 6, 9, 14, 17
RELU, RESHAPE, RESIZE_BILINEAR, PAD, MEAN, PRELU = 19, 22, 23, 34, 40, 54

# TFLite tensor types → numpy.
DTYPES = {0: np.float32, 1: np.float16, 2: np.int32, 3: np.uint8, 4: np.int64, 9: np.int8}

NHWC_TO_NCHW = (0, 3, 1, 2)
NCHW_TO_NHWC = (0, 2, 3, 1)
AXIS_TO_NCHW = {0: 0, 1: 2, 2: 3, 3: 1}


class ConversionError(Exception):
    pass


class Table:
    """A flatbuffer table read by field number."""

    def __init__(self, buf, pos):
        self._t = table.Table(buf, pos)

    def _offset(self, field):
        return self._t.Offset(4 + 2 * field)

    def scalar(self, field, kind, default=0):
        o = self._offset(field)
        return self._t.Get(kind, self._t.Pos + o) if o else default

    def table(self, field):
        o = self._offset(field)
        return Table(self._t.Bytes, self._t.Indirect(self._t.Pos + o)) if o else None

    def string(self, field):
        o = self._offset(field)
        return self._t.String(self._t.Pos + o).decode() if o else ""

    def _vector(self, field):
        o = self._offset(field)
        return (self._t.Vector(o), self._t.VectorLen(o)) if o else (0, 0)

    def tables(self, field):
        start, n = self._vector(field)
        return [Table(self._t.Bytes, self._t.Indirect(start + 4 * i)) for i in range(n)]

    def ints(self, field):
        start, n = self._vector(field)
        return [self._t.Get(fb.Int32Flags, start + 4 * i) for i in range(n)]

    def bytes(self, field):
        start, n = self._vector(field)
        return bytes(self._t.Bytes[start:start + n])


def option(options, field, kind=fb.Int32Flags, default=0):
    """A field of an operator's options table, which may be absent altogether."""
    return options.scalar(field, kind, default) if options else default


def fused_activation(code):
    return {0: None, 1: (0.0, None), 2: (-1.0, 1.0), 3: (0.0, 6.0)}.get(code, "unknown")


def same_padding(size, kernel, stride, dilation):
    out = -(-size // stride)
    total = max((out - 1) * stride + (kernel - 1) * dilation + 1 - size, 0)
    return total // 2, total - total // 2


class Converter:
    def __init__(self, data):
        buf = bytearray(data)
        if len(buf) < 8 or bytes(buf[4:8]) != b"TFL3":
            raise ConversionError("not a TensorFlow Lite model (no TFL3 identifier)")
        model = Table(buf, flatbuffers.encode.Get(flatbuffers.packer.uoffset, buf, 0))
        self.codes = [max(c.scalar(0, fb.Int8Flags), c.scalar(3, fb.Int32Flags))
                      for c in model.tables(1)]
        subgraphs = model.tables(2)
        if len(subgraphs) != 1:
            raise ConversionError(f"expected one subgraph, found {len(subgraphs)}")
        self.graph = subgraphs[0]
        self.buffers = model.tables(4)
        self.tensors = self.graph.tables(0)
        self.nodes, self.initializers = [], []
        self.consts = {}  # tensor index → numpy array in TFLite layout
        self.nchw = set()  # tensor indices whose ONNX value is NCHW
        self.names = {}  # tensor index → ONNX value name, where it is not the default
        self.counter = 0
        for i, t in enumerate(self.tensors):
            self._load_constant(i, t)

    # --- tensors -----------------------------------------------------------------------------

    def _load_constant(self, index, tensor):
        buffer = tensor.scalar(2, fb.Uint32Flags)
        if buffer == 0 or buffer >= len(self.buffers):
            return
        data = self.buffers[buffer].bytes(0)
        if not data:
            if self.buffers[buffer].scalar(1, fb.Uint64Flags):
                raise ConversionError("weights stored outside the flatbuffer are not supported")
            return
        kind = tensor.scalar(1, fb.Int8Flags)
        if kind not in DTYPES:
            raise ConversionError(f"tensor {self.name_of(index)} has unsupported type {kind}")
        self.consts[index] = np.frombuffer(data, dtype=DTYPES[kind]).reshape(self.shape(index))

    def shape(self, index):
        return list(self.tensors[index].ints(0))

    def name_of(self, index):
        return self.tensors[index].string(3) or f"tensor{index}"

    def value(self, index):
        if index in self.consts:
            raise ConversionError(f"constant {self.name_of(index)} used where a value is expected")
        return self.names.get(index, f"t{index}")

    def fresh(self, stem):
        self.counter += 1
        return f"{stem}_{self.counter}"

    def initializer(self, array, stem="c"):
        name = self.fresh(stem)
        self.initializers.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def float_constant(self, index):
        array = self.consts.get(index)
        if array is None:
            raise ConversionError(f"{self.name_of(index)} must be a constant")
        if array.dtype not in (np.float32, np.float16):
            raise ConversionError(f"{self.name_of(index)} must be a floating-point constant")
        return array.astype(np.float32)

    def int_constant(self, index):
        array = self.consts.get(index)
        if array is None or array.dtype not in (np.int32, np.int64):
            raise ConversionError(f"{self.name_of(index)} must be an integer constant")
        return array.astype(np.int64)

    def broadcast_operand(self, array, peer_is_nchw):
        """A constant operand of an elementwise op, laid out like its peer."""
        if peer_is_nchw:
            if array.ndim > 4:
                raise ConversionError(f"{self.name_of(index)} has more than four dimensions")
            array = array.reshape((1,) * (4 - array.ndim) + array.shape).transpose(NHWC_TO_NCHW)
        return self.initializer(array)

    def node(self, op, inputs, output=None, **attrs):
        output = output or self.fresh(op.lower())
        self.nodes.append(helper.make_node(op, inputs, [output], **attrs))
        return output

    def transpose(self, name, perm):
        return self.node("Transpose", [name], perm=list(perm))

    def finish(self, out_index, name, activation, nchw):
        """Applies a fused activation and binds the result to the TFLite output tensor."""
        if activation == "unknown":
            raise ConversionError("unsupported fused activation")
        target = self.value(out_index)
        if activation is None:
            self.node("Identity", [name], target)
        elif activation == (0.0, None):
            self.node("Relu", [name], target)
        else:
            low = self.initializer(np.array(activation[0], np.float32))
            high = self.initializer(np.array(activation[1], np.float32))
            self.node("Clip", [name, low, high], target)
        if nchw:
            self.nchw.add(out_index)

    def require_float(self, index):
        if index >= 0 and index not in self.consts and self.tensors[index].scalar(
                1, fb.Int8Flags) != 0:
            raise ConversionError(f"{self.name_of(index)} is not float32 (quantised models are "
                                  "not supported)")

    def require_nchw(self, index):
        if index not in self.nchw:
            raise ConversionError(f"{self.name_of(index)} is expected to be a 4-D activation")

    # --- operators ---------------------------------------------------------------------------

    def convert(self):
        for index in self.graph.ints(1):
            self.require_float(index)
            self.names[index] = self.name_of(index)
            if len(self.shape(index)) == 4:
                self.nchw.add(index)
        for op in self.graph.tables(3):
            opcode = op.scalar(0, fb.Uint32Flags)
            if opcode >= len(self.codes):
                raise ConversionError(f"operator code index {opcode} out of range")
            code = self.codes[opcode]
            handler = HANDLERS.get(code)
            if handler is None:
                raise ConversionError(f"unsupported TensorFlow Lite operator {code}")
            ins = op.ints(1)
            outs = op.ints(2)
            handler(self, ins, outs, op.table(4))
            for index in ins + outs:
                self.require_float(index)
        return self.build()

    def conv(self, ins, outs, opts, depthwise):
        x, w = ins[0], ins[1]
        self.require_nchw(x)
        weights = self.float_constant(w)
        _, height, width, channels = self.shape(x)
        padding, sw, sh = option(opts, 0, fb.Int8Flags), option(opts, 1), option(opts, 2)
        # Depthwise options hold the depth multiplier before the activation.
        field = 4 if depthwise else 3
        activation = option(opts, field, fb.Int8Flags)
        dw, dh = option(opts, field + 1, default=1), option(opts, field + 2, default=1)
        if depthwise:
            kernel = weights.transpose(3, 0, 1, 2)  # [1,KH,KW,C*M] → [C*M,1,KH,KW]
        else:
            kernel = weights.transpose(0, 3, 1, 2)  # [O,KH,KW,I] → [O,I,KH,KW]
        group = channels if depthwise else 1
        kh, kw = kernel.shape[2], kernel.shape[3]
        pads = self.pads(padding, (height, width), (kh, kw), (sh, sw), (dh, dw))
        inputs = [self.value(x), self.initializer(kernel, "w")]
        if len(ins) > 2 and ins[2] >= 0:
            inputs.append(self.initializer(self.float_constant(ins[2]), "b"))
        out = self.node("Conv", inputs, kernel_shape=[kh, kw], strides=[sh, sw],
                        dilations=[dh, dw], pads=pads, group=group)
        self.finish(outs[0], out, fused_activation(activation), True)

    @staticmethod
    def pads(padding, size, kernel, stride, dilation):
        if padding == 1:  # VALID
            return [0, 0, 0, 0]
        if padding != 0:
            raise ConversionError(f"unknown padding {padding}")
        (top, bottom), (left, right) = (same_padding(s, k, st, d)
                                        for s, k, st, d in zip(size, kernel, stride, dilation))
        return [top, left, bottom, right]

    def add(self, ins, outs, opts):
        a, b = ins
        nchw = a in self.nchw or b in self.nchw
        names = [self.broadcast_operand(self.float_constant(i), nchw) if i in self.consts
                 else self.value(i) for i in (a, b)]
        if nchw and not all(i in self.nchw or i in self.consts for i in (a, b)):
            raise ConversionError("ADD mixes 4-D and other activations")
        out = self.node("Add", names)
        self.finish(outs[0], out, fused_activation(option(opts, 0, fb.Int8Flags)), nchw)

    def prelu(self, ins, outs, _opts):
        # a·x + (1 − a)·relu(x) is the same function as PRelu, but ONNX Runtime keeps Mul, Add
        # and Relu in its blocked channel layout, while PRelu costs a layout change on each side.
        x, alpha = ins
        nchw = x in self.nchw
        slope = self.float_constant(alpha)
        value = self.value(x)
        scaled = self.node("Mul", [value, self.broadcast_operand(slope, nchw)])
        positive = self.node("Relu", [value])
        rest = self.node("Mul", [positive, self.broadcast_operand(1 - slope, nchw)])
        self.finish(outs[0], self.node("Add", [scaled, rest]), None, nchw)

    def elementwise(self, onnx_op, ins, outs):
        self.finish(outs[0], self.node(onnx_op, [self.value(ins[0])]), None, ins[0] in self.nchw)

    def max_pool(self, ins, outs, opts):
        x = ins[0]
        self.require_nchw(x)
        padding, sw, sh = option(opts, 0, fb.Int8Flags), option(opts, 1), option(opts, 2)
        kw, kh = option(opts, 3), option(opts, 4)
        _, height, width, _ = self.shape(x)
        pads = self.pads(padding, (height, width), (kh, kw), (sh, sw), (1, 1))
        out = self.node("MaxPool", [self.value(x)], kernel_shape=[kh, kw], strides=[sh, sw],
                        pads=pads)
        self.finish(outs[0], out, fused_activation(option(opts, 5, fb.Int8Flags)), True)

    def pad(self, ins, outs, _opts):
        x = ins[0]
        paddings = self.int_constant(ins[1])
        if x in self.nchw:
            paddings = paddings[list(NHWC_TO_NCHW)]
        pads = np.concatenate([paddings[:, 0], paddings[:, 1]])
        out = self.node("Pad", [self.value(x), self.initializer(pads, "pads")], mode="constant")
        self.finish(outs[0], out, None, x in self.nchw)

    def resize_bilinear(self, ins, outs, opts):
        x = ins[0]
        self.require_nchw(x)
        new_h, new_w = self.int_constant(ins[1]).tolist()
        align_corners = option(opts, 2, fb.BoolFlags)
        half_pixel = option(opts, 3, fb.BoolFlags)
        mode = ("align_corners" if align_corners else "half_pixel" if half_pixel
                else "asymmetric")
        _, _, _, channels = self.shape(x)
        empty = self.initializer(np.zeros([0], np.float32))
        sizes = self.initializer(np.array([1, channels, new_h, new_w], np.int64), "sizes")
        out = self.node("Resize", [self.value(x), empty, empty, sizes], mode="linear",
                        coordinate_transformation_mode=mode)
        self.finish(outs[0], out, None, True)

    def reshape(self, ins, outs, _opts):
        x = ins[0]
        name = self.value(x)
        if x in self.nchw:
            name = self.transpose(name, NCHW_TO_NHWC)
        target = self.shape(outs[0])
        name = self.node("Reshape", [name, self.initializer(np.array(target, np.int64), "shape")])
        if len(target) == 4:
            name = self.transpose(name, NHWC_TO_NCHW)
        self.finish(outs[0], name, None, len(target) == 4)

    def concatenation(self, ins, outs, opts):
        axis = option(opts, 0)
        rank = len(self.shape(outs[0]))
        axis = axis + rank if axis < 0 else axis
        nchw = rank == 4
        if any((i in self.nchw) != nchw for i in ins):
            raise ConversionError("CONCATENATION of tensors with different layouts")
        out = self.node("Concat", [self.value(i) for i in ins],
                        axis=AXIS_TO_NCHW[axis] if nchw else axis)
        self.finish(outs[0], out, fused_activation(option(opts, 1, fb.Int8Flags)), nchw)

    def mean(self, ins, outs, opts):
        x = ins[0]
        rank = len(self.shape(x))
        axes = [a + rank if a < 0 else a for a in self.int_constant(ins[1]).tolist()]
        keep = bool(option(opts, 0, fb.BoolFlags))
        name = self.value(x)
        nchw = x in self.nchw and keep
        if x in self.nchw and keep:
            axes = [AXIS_TO_NCHW[a] for a in axes]
        elif x in self.nchw:
            name = self.transpose(name, NCHW_TO_NHWC)
        out = self.node("ReduceMean", [name], axes=axes, keepdims=int(keep))
        self.finish(outs[0], out, None, nchw)

    def fully_connected(self, ins, outs, opts):
        x, w = ins[0], ins[1]
        weights = self.float_constant(w)
        name = self.value(x)
        if x in self.nchw:
            name = self.transpose(name, NCHW_TO_NHWC)
        name = self.node("Reshape", [name, self.initializer(
            np.array([-1, weights.shape[1]], np.int64), "shape")])
        inputs = [name, self.initializer(weights, "w")]
        if len(ins) > 2 and ins[2] >= 0:
            inputs.append(self.initializer(self.float_constant(ins[2]), "b"))
        out = self.node("Gemm", inputs, transB=1)
        target = self.shape(outs[0])
        if len(target) != 2:
            out = self.node("Reshape", [out, self.initializer(np.array(target, np.int64))])
        self.finish(outs[0], out, fused_activation(option(opts, 0, fb.Int8Flags)), False)

    def dequantize(self, ins, outs, _opts):
        if ins[0] not in self.consts:
            raise ConversionError("DEQUANTIZE of a non-constant tensor")
        self.consts[outs[0]] = self.consts[ins[0]].astype(np.float32)

    # --- graph -------------------------------------------------------------------------------

    def build(self):
        inputs, outputs = [], []
        for index in self.graph.ints(1):
            shape = self.shape(index)
            if len(shape) == 4:
                shape = [shape[i] for i in NHWC_TO_NCHW]
            inputs.append(helper.make_tensor_value_info(self.value(index), TensorProto.FLOAT,
                                                        shape))
        for index in self.graph.ints(2):
            name = self.value(index)
            if index in self.nchw:
                name = self.transpose(name, NCHW_TO_NHWC)
            self.node("Identity", [name], self.name_of(index))
            outputs.append(helper.make_tensor_value_info(self.name_of(index), TensorProto.FLOAT,
                                                         self.shape(index)))
        graph = helper.make_graph(self.nodes, "converted", inputs, outputs, self.initializers)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                  producer_name="morvi tflite_to_onnx")
        onnx.checker.check_model(model)
        inferred = onnx.shape_inference.infer_shapes(model, strict_mode=True)
        declared = {self.name_of(i): self.shape(i) for i in self.graph.ints(2)}
        for out in inferred.graph.output:
            dims = [d.dim_value for d in out.type.tensor_type.shape.dim]
            expected = declared[out.name]
            if dims != expected:
                raise ConversionError(f"output {out.name} has shape {dims}, expected {expected}")
        return model


HANDLERS = {
    ADD: Converter.add,
    CONCATENATION: Converter.concatenation,
    CONV_2D: lambda c, i, o, p: c.conv(i, o, p, depthwise=False),
    DEPTHWISE_CONV_2D: lambda c, i, o, p: c.conv(i, o, p, depthwise=True),
    DEQUANTIZE: Converter.dequantize,
    FULLY_CONNECTED: Converter.fully_connected,
    LOGISTIC: lambda c, i, o, _: c.elementwise("Sigmoid", i, o),
    MAX_POOL_2D: Converter.max_pool,
    MEAN: Converter.mean,
    PAD: Converter.pad,
    PRELU: Converter.prelu,
    RELU: lambda c, i, o, _: c.elementwise("Relu", i, o),
    RESHAPE: Converter.reshape,
    RESIZE_BILINEAR: Converter.resize_bilinear,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--byte-range", nargs=2, type=int, metavar=("START", "END"))
    args = parser.parse_args()
    with open(args.input, "rb") as f:
        if args.byte_range:
            start, end = args.byte_range
            f.seek(start)
            data = f.read(end - start)
            if len(data) != end - start:
                sys.exit(f"{args.input}: shorter than the byte range {start}-{end}")
        else:
            data = f.read()
    try:
        model = Converter(data).convert()
    except ConversionError as error:
        sys.exit(f"{args.input}: {error}")
    onnx.save(model, args.output)


if __name__ == "__main__":
    main()
